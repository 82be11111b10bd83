// The accessibility bus's side of the program; see accessibility.h.
#define ATK_DISABLE_DEPRECATION_WARNINGS  // atk_focus_tracker_notify: what atk-bridge still listens to
#include "platform/a11y/accessibility.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <vector>

#include "platform/a11y/accessible_objects.h"
#include "platform/a11y/status_watch.h"
#include "platform/x11/event_loop.h"

struct TAccessibleWindow::TObjects {
  AtkObject* WindowNode = nullptr;  // a reference held by the application's node too
  AtkObject* Focus = nullptr;   // the alert's button
};

namespace {

// GLib's default main context, served in the event loop's wait while the
// bridge runs: its D-Bus connection and timeouts live there.
class TGlibContext : public TWaitSource {
 public:
  TGlibContext() : Context_(g_main_context_default()) {
    g_main_context_acquire(Context_);
    AddWaitSource(*this);
  }
  ~TGlibContext() override {
    RemoveWaitSource(*this);
    g_main_context_release(Context_);
  }
  TGlibContext(const TGlibContext&) = delete;
  TGlibContext& operator=(const TGlibContext&) = delete;

  int Prepare(std::vector<pollfd>& Fds) override {
    const bool Ready = g_main_context_prepare(Context_, &Priority_);
    gint Timeout = -1;
    gint Count = g_main_context_query(Context_, Priority_, &Timeout, Polled_.data(), static_cast<gint>(Polled_.size()));
    if (static_cast<std::size_t>(Count) > Polled_.size()) {
      Polled_.resize(static_cast<std::size_t>(Count));
      Count = g_main_context_query(Context_, Priority_, &Timeout, Polled_.data(), Count);
    }
    Count_ = static_cast<std::size_t>(Count);
    for (std::size_t I = 0; I < Count_; ++I)
      Fds.push_back(pollfd{Polled_[I].fd, static_cast<short>(Polled_[I].events), 0});
    return Ready ? 0 : Timeout;
  }

  void Dispatch(const std::vector<pollfd>& Fds, std::size_t First) override {
    for (std::size_t I = 0; I < Count_; ++I)
      Polled_[I].revents = First + I < Fds.size() ? static_cast<gushort>(Fds[First + I].revents) : 0;
    if (g_main_context_check(Context_, Priority_, Polled_.data(), static_cast<gint>(Count_)))
      g_main_context_dispatch(Context_);
  }

 private:
  GMainContext* Context_;
  gint Priority_ = 0;
  std::vector<GPollFD> Polled_ = std::vector<GPollFD>(8);
  std::size_t Count_ = 0;
};

struct TState {
  bool Started = false;
  bool On = false;
  std::string ProgramName;
  AtkObject* Root = nullptr;
  TGlibContext* Context = nullptr;
  std::vector<TAccessibleWindow*> Windows;  // in registration order
};

TState State;

AtkObject* Root() { return State.Root; }

// ATK's own way of adding atk-bridge's listeners, which the bridge calls
// only once the registry has told it a reader listens: what the windows
// said before then (the box that opened as the bridge started) is said
// again once the bridge hears.
guint (*AddListener)(GSignalEmissionHook, const gchar*) = nullptr;

gboolean AnnounceActive(gpointer) {
  for (TAccessibleWindow* Each : State.Windows) Each->AnnounceIfActive();
  return G_SOURCE_REMOVE;
}

guint AddListenerThenAnnounce(GSignalEmissionHook Listener, const gchar* EventType) {
  const guint Id = AddListener(Listener, EventType);
  if (Id != 0 && g_str_has_suffix(EventType, "AtkWindow:activate")) g_idle_add(AnnounceActive, nullptr);
  return Id;
}
const gchar* ToolkitName() { return "Quarvel"; }
const gchar* ToolkitVersion() { return "1.0"; }

void TurnOn() {
  if (State.On) return;
  // ATK asks its utility class for the root and the toolkit; a program
  // without a toolkit of its own answers itself.
  auto* Util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  Util->get_root = Root;
  Util->get_toolkit_name = ToolkitName;
  Util->get_toolkit_version = ToolkitVersion;
  if (AddListener == nullptr) {
    AddListener = Util->add_global_event_listener;
    Util->add_global_event_listener = AddListenerThenAnnounce;
  }
  State.Root = NewAccessibleNode({}, ATK_ROLE_APPLICATION, State.ProgramName, nullptr);
  State.Context = new TGlibContext;
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    delete State.Context;
    State.Context = nullptr;
    return;
  }
  State.On = true;
  for (TAccessibleWindow* Each : State.Windows) Each->Appear();
}

}  // namespace

void StartAccessibility(const std::string& ProgramName) {
  if (State.Started) return;
  State.Started = true;
  State.ProgramName = ProgramName;
  WatchAccessibilityStatus(TurnOn);
}

void StopAccessibility() {
  StopWatchingAccessibilityStatus();
  if (State.On) {
    atk_bridge_adaptor_cleanup();
    delete State.Context;
    State.Context = nullptr;
    State.On = false;
  }
  State.Started = false;
}

bool AccessibilityOn() { return State.On; }

TAccessibleWindow::TAccessibleWindow(TAccessibleWindowInfo Info) : Info_(std::move(Info)) {
  State.Windows.push_back(this);
  if (State.On) Appear();
}

TAccessibleWindow::~TAccessibleWindow() {
  std::erase(State.Windows, this);
  if (!Objects_ || State.Root == nullptr) return;
  AtkObject* WindowNode = Objects_->WindowNode;
  // The bridge or a reader may hold on to the objects a moment longer:
  // they say they are gone, and their button presses nothing.
  for (AtkObject* Each : NodeData(WindowNode).Children) {
    NodeData(Each).Defunct = true;
    NodeData(Each).Press = nullptr;
  }
  if (Active_) g_signal_emit_by_name(WindowNode, "deactivate");
  g_signal_emit_by_name(WindowNode, "destroy");
  auto& Top = NodeData(State.Root).Children;
  const auto Found = std::find(Top.begin(), Top.end(), WindowNode);
  if (Found != Top.end()) {
    const auto Index = static_cast<guint>(Found - Top.begin());
    Top.erase(Found);
    g_signal_emit_by_name(State.Root, "children-changed::remove", Index, WindowNode);
    g_object_unref(WindowNode);  // the application's
  }
  NodeData(WindowNode).Defunct = true;
  atk_object_notify_state_change(WindowNode, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(WindowNode);
}

void TAccessibleWindow::Appear() {
  if (Objects_) return;
  Objects_ = std::make_unique<TObjects>();
  const bool Alert = Info_.Kind == TAccessibleWindowInfo::Alert;
  TNodeData Top;
  Top.Kind = TNodeKind::TopLevel;
  Top.Dpy = Info_.Dpy;
  Top.Win = Info_.Id;
  Top.Whole = true;
  Top.Modal = Alert;
  Top.Active = Active_;
  AtkObject* WindowNode = NewAccessibleNode(Top, Alert ? ATK_ROLE_ALERT : ATK_ROLE_FRAME, Info_.Caption, State.Root);
  Objects_->WindowNode = WindowNode;
  auto Part = [&](TNodeKind Kind, AtkRole Role, const std::string& Name, const TAccessibleRect& Where) {
    TNodeData Data;
    Data.Kind = Kind;
    Data.Dpy = Info_.Dpy;
    Data.Win = Info_.Id;
    Data.Whole = !Alert;
    Data.X = Where.X;
    Data.Y = Where.Y;
    Data.Width = Where.Width;
    Data.Height = Where.Height;
    AtkObject* Object = NewAccessibleNode(std::move(Data), Role, Name, WindowNode);
    NodeData(WindowNode).Children.push_back(Object);
    return Object;
  };
  Part(TNodeKind::Image, ATK_ROLE_IMAGE, Info_.ImageName, Info_.Icon);
  if (Alert) {
    AtkObject* Label = Part(TNodeKind::Label, ATK_ROLE_LABEL, Info_.MessageText, Info_.Message);
    NodeData(Label).Text = Info_.MessageText;
    AtkObject* Button = Part(TNodeKind::Button, ATK_ROLE_PUSH_BUTTON, Info_.ButtonText, Info_.Button);
    NodeData(Button).Default = true;
    NodeData(Button).Focused = Active_;
    NodeData(Button).Press = Info_.Press;
    Objects_->Focus = Button;
    // The alert's description is its message, as a reader announces it.
    atk_object_set_description(WindowNode, Info_.MessageText.c_str());
  }
  auto& Windows = NodeData(State.Root).Children;
  Windows.push_back(ATK_OBJECT(g_object_ref(WindowNode)));
  g_signal_emit_by_name(State.Root, "children-changed::add", static_cast<guint>(Windows.size() - 1), WindowNode);
  g_signal_emit_by_name(WindowNode, "create");
  if (Active_) Announce();
}

void TAccessibleWindow::Activated(bool Active) {
  if (Active == Active_) return;
  Active_ = Active;
  if (!Objects_) return;
  NodeData(Objects_->WindowNode).Active = Active;
  if (Objects_->Focus) NodeData(Objects_->Focus).Focused = Active;
  if (Active) {
    Announce();
    return;
  }
  atk_object_notify_state_change(Objects_->WindowNode, ATK_STATE_ACTIVE, FALSE);
  if (Objects_->Focus) atk_object_notify_state_change(Objects_->Focus, ATK_STATE_FOCUSED, FALSE);
  g_signal_emit_by_name(Objects_->WindowNode, "deactivate");
}

void TAccessibleWindow::AnnounceIfActive() {
  if (Objects_ && Active_) Announce();
}

// The window is active: a reader hears it activated, then the focused
// control, as it does of any toolkit's dialog.
void TAccessibleWindow::Announce() {
  g_signal_emit_by_name(Objects_->WindowNode, "activate");
  atk_object_notify_state_change(Objects_->WindowNode, ATK_STATE_ACTIVE, TRUE);
  if (Objects_->Focus == nullptr) return;
  atk_object_notify_state_change(Objects_->Focus, ATK_STATE_FOCUSED, TRUE);
  atk_focus_tracker_notify(Objects_->Focus);
}
