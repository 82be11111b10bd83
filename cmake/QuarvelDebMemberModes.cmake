# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS).
# CPack's DEB generator gives each member of the package's ar archive
# (debian-binary, control.tar.*, data.tar.*) the mode of the file it was
# made from, and so the umask of whoever ran cpack: 100664 under umask 002.
# dpkg-deb always writes 100644; so does this, in the headers in place, so
# that the package's bytes do not depend on the umask.
set(mode_text "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(mode_file "${package}.member-mode")
  file(WRITE "${mode_file}" "${mode_text}")
  file(SIZE "${package}" size)
  # Each member: a 60-byte header (name 16, date 12, owner 6, group 6,
  # mode 8, size 10, "`\n"), its data, and a newline after odd-sized data.
  set(offset 8)
  while(offset LESS size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    if(NOT mode STREQUAL mode_text)
      math(EXPR mode_offset "${offset} + 40")
      execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
        INPUT_FILE "${mode_file}" RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "${package}: could not set the mode of the member at byte ${offset}")
      endif()
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE "${mode_file}")
endforeach()
