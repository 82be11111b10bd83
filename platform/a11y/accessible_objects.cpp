// The ATK objects; see accessible_objects.h.
#include "platform/a11y/accessible_objects.h"

#include <algorithm>

#include "platform/x11/errors.h"

namespace {

// ---------------------------------------------------------------------------
// The types: a base that answers for every node, and one subtype per
// interface a kind adds.

struct QuarvelNode {
  // Must stay the first member: GObject and ATK treat a pointer to the node as a pointer to its
  // AtkObject.
  AtkObject Parent;
  // Owned by the node: allocated in quarvel_node_init, deleted in NodeFinalize. It is a pointer
  // because GObject allocates instances as raw zeroed memory and runs no C++ constructors, which
  // the strings and vectors in TNodeData need.
  TNodeData* Data;
};
struct QuarvelNodeClass {
  AtkObjectClass ParentClass;
};

// The cast is unchecked, so Object must be a QuarvelNode or one of the subtypes below, which all
// begin with one. AtkText, AtkImage or AtkAction pointers work as well, since a GObject interface
// pointer is the instance's own address.
TNodeData& DataOf(gpointer Object) { return *reinterpret_cast<QuarvelNode*>(Object)->Data; }

// Where the node is on the screen (or in its window): the window's own
// origin from the server, the node's place within from its record.
bool Extents(AtkObject* Object, AtkCoordType Coords, int& X, int& Y, int& Width, int& Height) {
  // The outputs are written only after every check has passed; on false they keep what the caller
  // put there, and ComponentExtents relies on this for its -1 values.
  const TNodeData& Data = DataOf(Object);
  if (Data.Dpy == nullptr || Data.Win == None || Data.Defunct) return false;
  // The window can vanish on the server before these requests arrive, and Xlib's default handler
  // ends the program on such an error. Here an error counts as "place unknown".
  TXErrorScope Errors(Data.Dpy);
  int RootX = 0;
  int RootY = 0;
  Window Child = None;
  XWindowAttributes Attributes{};
  const bool Known = XGetWindowAttributes(Data.Dpy, Data.Win, &Attributes) &&
                     XTranslateCoordinates(Data.Dpy, Data.Win, DefaultRootWindow(Data.Dpy), 0, 0, &RootX, &RootY,
                                           &Child);
  if (Errors.Take() != 0 || !Known) return false;
  // A Whole node ignores its recorded rectangle and takes the size the server has just reported,
  // so its record needs no update when the window is resized.
  X = Data.Whole ? 0 : Data.X;
  Y = Data.Whole ? 0 : Data.Y;
  Width = Data.Whole ? Attributes.width : Data.Width;
  Height = Data.Whole ? Attributes.height : Data.Height;
  // Only screen coordinates add the window's origin. For a window at (100, 50), a node recorded at
  // (10, 20) is at (110, 70) on the screen and at (10, 20) for any other coordinate type.
  if (Coords == ATK_XY_SCREEN) {
    X += RootX;
    Y += RootY;
  }
  return true;
}

void ComponentExtents(AtkComponent* Component, gint* X, gint* Y, gint* Width, gint* Height, AtkCoordType Coords) {
  // These remain when Extents fails, so a defunct node, or one without a window, answers -1 for
  // place and size.
  int Ex = -1, Ey = -1, Ew = -1, Eh = -1;
  Extents(ATK_OBJECT(Component), Coords, Ex, Ey, Ew, Eh);
  // Each output may be null; ImageSize and ImagePosition pass null for the half they don't need.
  if (X) *X = Ex;
  if (Y) *Y = Ey;
  if (Width) *Width = Ew;
  if (Height) *Height = Eh;
}

void ComponentInit(AtkComponentIface* Iface) { Iface->get_extents = ComponentExtents; }

gint NChildren(AtkObject* Object) { return static_cast<gint>(DataOf(Object).Children.size()); }

AtkObject* RefChild(AtkObject* Object, gint Index) {
  const auto& Children = DataOf(Object).Children;
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // value.
  if (Index < 0 || static_cast<std::size_t>(Index) >= Children.size()) return nullptr;
  // The caller gets a reference of its own to release; the one held in Children stays with the
  // parent.
  return ATK_OBJECT(g_object_ref(Children[static_cast<std::size_t>(Index)]));
}

gint IndexInParent(AtkObject* Object) {
  AtkObject* Parent = atk_object_get_parent(Object);
  if (Parent == nullptr) return -1;
  // Reads the parent's record through DataOf, so a parent must be a node of this module too. A
  // child with a parent that is not yet in that parent's Children gets -1.
  const auto& Siblings = DataOf(Parent).Children;
  const auto Found = std::find(Siblings.begin(), Siblings.end(), Object);
  return Found == Siblings.end() ? -1 : static_cast<gint>(Found - Siblings.begin());
}

AtkStateSet* RefStateSet(AtkObject* Object);

void NodeFinalize(GObject* Object);

G_DEFINE_TYPE_WITH_CODE(QuarvelNode, quarvel_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))

void quarvel_node_init(QuarvelNode* Node) { Node->Data = new TNodeData; }

// The subtypes inherit these handlers through GObject's class copying, so their own class_init
// functions can stay empty.
void quarvel_node_class_init(QuarvelNodeClass* Class) {
  AtkObjectClass* Atk = ATK_OBJECT_CLASS(Class);
  Atk->get_n_children = NChildren;
  Atk->ref_child = RefChild;
  Atk->get_index_in_parent = IndexInParent;
  Atk->ref_state_set = RefStateSet;
  G_OBJECT_CLASS(Class)->finalize = NodeFinalize;
}

void NodeFinalize(GObject* Object) {
  auto* Node = reinterpret_cast<QuarvelNode*>(Object);
  // Gives back the references Children holds; a child that something else still references lives
  // on.
  for (AtkObject* Child : Node->Data->Children) g_object_unref(Child);
  delete Node->Data;
  // Chaining up comes last, because the parent classes release the AtkObject part and GObject then
  // frees the instance.
  G_OBJECT_CLASS(quarvel_node_parent_class)->finalize(Object);
}

AtkStateSet* RefStateSet(AtkObject* Object) {
  // AtkObject's own implementation makes the set, and the caller owns it.
  // quarvel_node_parent_class is AtkObject's class even when Object is a subtype, so this doesn't
  // call itself again.
  AtkStateSet* States = ATK_OBJECT_CLASS(quarvel_node_parent_class)->ref_state_set(Object);
  const TNodeData& Data = DataOf(Object);
  // A defunct node reports none of the states below, whatever its other flags still say.
  if (Data.Defunct) {
    atk_state_set_add_state(States, ATK_STATE_DEFUNCT);
    return States;
  }
  if (Data.Kind == TNodeKind::Application) return States;
  for (const AtkStateType State : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE})
    atk_state_set_add_state(States, State);
  // The flags are read afresh on each call, so a change to the record shows in the next query
  // without further work.
  if (Data.Modal) atk_state_set_add_state(States, ATK_STATE_MODAL);
  if (Data.Active) atk_state_set_add_state(States, ATK_STATE_ACTIVE);
  if (Data.Kind == TNodeKind::Button) atk_state_set_add_state(States, ATK_STATE_FOCUSABLE);
  if (Data.Default) atk_state_set_add_state(States, ATK_STATE_DEFAULT);
  if (Data.Focused) atk_state_set_add_state(States, ATK_STATE_FOCUSED);
  if (Data.Kind == TNodeKind::Label) atk_state_set_add_state(States, ATK_STATE_MULTI_LINE);
  return States;
}

// A top-level window: its signals (activate, create...) come with the interface.
struct QuarvelWindowNode {
  // Adds no fields: the subtype exists to carry the interface, and DataOf still finds the record
  // because QuarvelNode comes first.
  QuarvelNode Parent;
};
struct QuarvelWindowNodeClass {
  QuarvelNodeClass ParentClass;
};
// Nothing to fill in: AtkWindow has signals but no methods.
void WindowInit(AtkWindowIface*) {}
G_DEFINE_TYPE_WITH_CODE(QuarvelWindowNode, quarvel_window_node, quarvel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))
void quarvel_window_node_init(QuarvelWindowNode*) {}
void quarvel_window_node_class_init(QuarvelWindowNodeClass*) {}

// A label: its text, by characters.
struct QuarvelLabelNode {
  QuarvelNode Parent;
};
struct QuarvelLabelNodeClass {
  QuarvelNodeClass ParentClass;
};

gint CharacterCount(AtkText* Text) {
  const std::string& S = DataOf(Text).Text;
  // Counts characters, not bytes: "é" is two bytes in UTF-8 but one character. Every offset in the
  // text functions below is in these units.
  return static_cast<gint>(g_utf8_strlen(S.c_str(), static_cast<gssize>(S.size())));
}

// The characters from Start up to End (-1: the end), clamped to the text.
gchar* TextBetween(AtkText* Text, gint Start, gint End) {
  const std::string& S = DataOf(Text).Text;
  const gint Count = CharacterCount(Text);
  // End is settled first, so that the clamp of Start has a valid upper bound. A Start beyond End
  // yields an empty string.
  if (End < 0 || End > Count) End = Count;
  Start = std::clamp(Start, 0, End);
  // Turns character offsets into byte positions. In "héllo", 1 to 2 spans the two bytes of "é", so
  // the copy never splits a character.
  const gchar* From = g_utf8_offset_to_pointer(S.c_str(), Start);
  const gchar* To = g_utf8_offset_to_pointer(S.c_str(), End);
  // A new string, which the caller frees with g_free.
  return g_strndup(From, static_cast<gsize>(To - From));
}

gunichar CharacterAt(AtkText* Text, gint Offset) {
  if (Offset < 0 || Offset >= CharacterCount(Text)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(DataOf(Text).Text.c_str(), Offset));
}

gint CaretOffset(AtkText*) { return 0; }

// A character, or else the whole message: the box shows it as one
// paragraph, wrapped where the box is narrow.
gchar* StringAt(AtkText* Text, gint Offset, AtkTextGranularity Granularity, gint* Start, gint* End) {
  const gint Count = CharacterCount(Text);
  gint From = 0;
  gint To = Count;
  // In a text of 5 characters, offset 4 gives the range 4 to 5, and offset 5 gives the empty range
  // 5 to 5. Any other granularity gives 0 to 5, whatever the offset.
  if (Granularity == ATK_TEXT_GRANULARITY_CHAR) {
    From = std::clamp(Offset, 0, Count);
    To = std::min(From + 1, Count);
  }
  if (Start) *Start = From;
  if (End) *End = To;
  return TextBetween(Text, From, To);
}

void TextInit(AtkTextIface* Iface) {
  Iface->get_text = TextBetween;
  Iface->get_character_count = CharacterCount;
  Iface->get_character_at_offset = CharacterAt;
  Iface->get_caret_offset = CaretOffset;
  Iface->get_string_at_offset = StringAt;
}
G_DEFINE_TYPE_WITH_CODE(QuarvelLabelNode, quarvel_label_node, quarvel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
void quarvel_label_node_init(QuarvelLabelNode*) {}
void quarvel_label_node_class_init(QuarvelLabelNodeClass*) {}

// An image: described by its name.
struct QuarvelImageNode {
  QuarvelNode Parent;
};
struct QuarvelImageNodeClass {
  QuarvelNodeClass ParentClass;
};
// The string still belongs to the object; the caller must not free it.
const gchar* ImageDescription(AtkImage* Image) { return atk_object_get_name(ATK_OBJECT(Image)); }
void ImageSize(AtkImage* Image, gint* Width, gint* Height) {
  ComponentExtents(ATK_COMPONENT(Image), nullptr, nullptr, Width, Height, ATK_XY_WINDOW);
}
void ImagePosition(AtkImage* Image, gint* X, gint* Y, AtkCoordType Coords) {
  ComponentExtents(ATK_COMPONENT(Image), X, Y, nullptr, nullptr, Coords);
}
void ImageInit(AtkImageIface* Iface) {
  Iface->get_image_description = ImageDescription;
  Iface->get_image_size = ImageSize;
  Iface->get_image_position = ImagePosition;
}
G_DEFINE_TYPE_WITH_CODE(QuarvelImageNode, quarvel_image_node, quarvel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_IMAGE, ImageInit))
void quarvel_image_node_init(QuarvelImageNode*) {}
void quarvel_image_node_class_init(QuarvelImageNodeClass*) {}

// A push button: one action, "click", which presses it as its key does.
struct QuarvelButtonNode {
  QuarvelNode Parent;
};
struct QuarvelButtonNodeClass {
  QuarvelNodeClass ParentClass;
};
gint ActionCount(AtkAction*) { return 1; }
gboolean DoAction(AtkAction* Action, gint Index) {
  TNodeData& Data = DataOf(Action);
  // A refused press returns FALSE: an index other than 0, a window that has gone, or a button with
  // no action set.
  if (Index != 0 || Data.Defunct || !Data.Press) return FALSE;
  // Runs the action to its end before the caller gets its answer; the record is not read again
  // afterwards.
  Data.Press();
  return TRUE;
}
const gchar* ActionName(AtkAction*, gint Index) { return Index == 0 ? "click" : nullptr; }
const gchar* ActionKeys(AtkAction*, gint Index) { return Index == 0 ? "Return" : nullptr; }
void ActionInit(AtkActionIface* Iface) {
  Iface->get_n_actions = ActionCount;
  Iface->do_action = DoAction;
  Iface->get_name = ActionName;
  Iface->get_keybinding = ActionKeys;
}
G_DEFINE_TYPE_WITH_CODE(QuarvelButtonNode, quarvel_button_node, quarvel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
void quarvel_button_node_init(QuarvelButtonNode*) {}
void quarvel_button_node_class_init(QuarvelButtonNodeClass*) {}

GType TypeOf(TNodeKind Kind) {
  switch (Kind) {
    case TNodeKind::TopLevel:
      return quarvel_window_node_get_type();
    case TNodeKind::Label:
      return quarvel_label_node_get_type();
    case TNodeKind::Image:
      return quarvel_image_node_get_type();
    case TNodeKind::Button:
      return quarvel_button_node_get_type();
    // The application gets the base type. That type does carry Component, but without a display in
    // its record Extents fails and the answer is -1.
    case TNodeKind::Application:
      break;
  }
  return quarvel_node_get_type();
}

}  // namespace

AtkObject* NewAccessibleNode(TNodeData Data, AtkRole Role, const std::string& Name, AtkObject* Parent) {
  // Creating the object runs quarvel_node_init, so Data already points to an empty record, which
  // the next line fills. Kind is read here, before Data is moved from.
  auto* Object = ATK_OBJECT(g_object_new(TypeOf(Data.Kind), nullptr));
  *reinterpret_cast<QuarvelNode*>(Object)->Data = std::move(Data);
  atk_object_set_role(Object, Role);
  atk_object_set_name(Object, Name.c_str());
  // Sets only the child's link. The caller has to put the object into Parent's Children itself;
  // until then RefChild doesn't offer it and IndexInParent gives -1.
  if (Parent != nullptr) atk_object_set_parent(Object, Parent);
  return Object;
}

// Writing through this reference sends no ATK signal; whoever changes a state must announce it
// separately if a reader is to hear of it at once.
TNodeData& NodeData(AtkObject* Object) { return DataOf(Object); }
