// TForm: the framework's side of a form. It owns the window record, creates
// the window on first request, and fires the form's three events when the
// application object tells it to.
//
// Needs from the caller: Application->Initialize() before the window is first
// asked for. Does not: catch what its handlers raise (the application object
// does, around each event), or look at X events (the x11 layer does).
#include "platform/framework/form.h"

#include "platform/a11y/accessibility.h"
#include "platform/framework/exception.h"
#include "platform/x11/window.h"

TForm::TForm() : Canvas(new TControlCanvas(*this)), CanvasOwner_(Canvas) {}

TForm::~TForm() {
  Accessible_.reset();
  // The window goes first; the canvas then gives back its device context as
  // it is destroyed with the other members.
  DestroyFormWindow(Window_);
  Window_ = nullptr;
}

HWND TForm::Handle() {
  if (Window_ == nullptr) {
    Window_ = CreateFormWindow(
        {Caption, Left, Top, Width, Height, Color, {WindowInstance, WindowClass, Icon}});
    if (Window_ == nullptr) throw Exception("Error creating window");
  }
  return Window_;
}

bool TForm::HandleAllocated() const { return Window_ != nullptr; }

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Show() {
  ShowFormWindow(Handle());
  if (!Accessible_ && Handle()->Id != 0) {
    TAccessibleWindowInfo Info;
    Info.Kind = TAccessibleWindowInfo::Frame;
    Info.Dpy = Handle()->Dpy;
    Info.Id = Handle()->Id;
    Info.Caption = Caption;
    Info.ImageName = PictureName;
    Accessible_ = {new TAccessibleWindow(std::move(Info)), [](TAccessibleWindow* W) { delete W; }};
  }
}

void TForm::BeforeDestruction() {
  // Hidden first, so that OnDestroy runs on a window no one sees any more.
  Accessible_.reset();
  if (Window_ != nullptr) HideFormWindow(Window_);
  if (OnDestroy) OnDestroy(this);
}

void TForm::DoPaint() {
  if (OnPaint) OnPaint(this);
}

void TForm::Close() {
  if (Owner_ != nullptr && Owner_->CloseEndsProgram(*this)) return;
  if (Window_ != nullptr) HideFormWindow(Window_);
}
