// The desktop's XSETTINGS; see desktop_settings.h.
#include "platform/x11/desktop_settings.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstring>

#include "platform/x11/atoms.h"
#include "platform/x11/errors.h"

namespace {

// Reads the property's bytes, in the manager's byte order.
class TReader {
 public:
  // The reader borrows Data without copying it, so the buffer must outlive the reader.
  TReader(const unsigned char* Data, std::size_t Size) : Data_(Data), Size_(Size) {}
  bool Skip(std::size_t N) {
    // At_ never passes Size_, so this subtraction cannot wrap, whereas At_ + N could for a huge N
    // taken from the property.
    if (Size_ - At_ < N) return false;
    At_ += N;
    return true;
  }
  // Builds the number from its most significant byte down, whatever the byte order. The bytes 01
  // 02 give 258 when BigEndian, and 513 otherwise, since index 1 is then read first.
  bool Card(std::size_t Bytes, std::uint32_t& Value) {
    if (Size_ - At_ < Bytes) return false;
    Value = 0;
    for (std::size_t I = 0; I < Bytes; ++I) {
      const std::size_t Index = BigEndian ? I : Bytes - 1 - I;
      Value = Value << 8 | Data_[At_ + Index];
    }
    At_ += Bytes;
    return true;
  }
  bool Bytes(std::size_t N, std::string& Into) {
    if (Size_ - At_ < N) return false;
    Into.assign(reinterpret_cast<const char*>(Data_ + At_), N);
    At_ += N;
    // Strings are padded to a multiple of four: N = 5 skips 3 more bytes, N = 8 skips none.
    return Skip((4 - N % 4) % 4);
  }
  bool BigEndian = false;

 private:
  const unsigned char* Data_;
  std::size_t Size_;
  std::size_t At_ = 0;
};

// Walks the settings in order, since each entry's length is known only by reading it. Running out
// of bytes anywhere gives nullopt.
std::optional<std::string> Find(TReader& In, const std::string& Wanted) {
  std::uint32_t Order = 0;
  // A single byte reads the same in either order, so this is possible before BigEndian is set;
  // every wider number must come after.
  if (!In.Card(1, Order)) return std::nullopt;
  In.BigEndian = Order == MSBFirst;
  std::uint32_t Count = 0;
  if (!In.Skip(3) || !In.Skip(4) || !In.Card(4, Count)) return std::nullopt;
  // Count is the manager's claim; if it is too large, the next read fails and ends the loop.
  for (std::uint32_t I = 0; I < Count; ++I) {
    std::uint32_t Type = 0, NameLength = 0, Serial = 0;
    std::string Name;
    if (!In.Card(1, Type) || !In.Skip(1) || !In.Card(2, NameLength) || !In.Bytes(NameLength, Name) ||
        !In.Card(4, Serial))
      return std::nullopt;
    switch (Type) {
      case 0:  // integer
        if (!In.Skip(4)) return std::nullopt;
        break;
      case 1: {  // string
        std::uint32_t Length = 0;
        std::string Value;
        if (!In.Card(4, Length) || !In.Bytes(Length, Value)) return std::nullopt;
        // Only a string setting can match; an integer or colour of the same name is stepped over.
        if (Name == Wanted) return Value;
        break;
      }
      case 2:  // colour: four 16-bit channels
        if (!In.Skip(8)) return std::nullopt;
        break;
      // The length of an unknown type's value is unknown too, so the next entry cannot be found.
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> XSettingsString(Display* Dpy, const std::string& Name) {
  const std::string Selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(Dpy));
  const Window Manager = XGetSelectionOwner(Dpy, XInternAtom(Dpy, Selection.c_str(), False));
  if (Manager == None) return std::nullopt;
  const Atom Settings = AtomsOf(Dpy).XSettingsSettings;
  TXErrorScope Errors(Dpy);  // the manager may go while we read
  Atom Type = None;
  int Format = 0;
  unsigned long Items = 0, After = 0;
  unsigned char* Data = nullptr;
  const int Read = XGetWindowProperty(Dpy, Manager, Settings, 0, 1 << 16, False, Settings, &Type, &Format,
                                        &Items, &After, &Data);
  std::optional<std::string> Found;
  // Format 8 makes Items a count of bytes, which is the size TReader expects.
  if (Errors.Take() == 0 && Read == Success && Data != nullptr && Type == Settings && Format == 8) {
    TReader In(Data, Items);
    Found = Find(In, Name);
  }
  // Found holds its own copy of the string, so the buffer can go now.
  if (Data != nullptr) XFree(Data);
  return Found;
}
