// The window of a form: its aligned children, a resize notification after they are placed,
// an outer minimum size, and the maximised, centred start. A form builds its controls from
// its description and binds them, and its handlers, by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Control.h"
#include "FileDialog.h"
#include "FormDescription.h"
#include "KeyDown.h"

class TMemo;

// A field of the form that the description's object of that name fills.
struct TFieldBinding {
    std::string name;
    std::function<bool(TObject*)> bind;  // false when the object has another class
};

template <class T>
TFieldBinding Field(std::string name, T*& field) {
    return {std::move(name), [&field](TObject* object) {
                field = dynamic_cast<T*>(object);
                return field != nullptr;
            }};
}

// A handler of the form that the description names for an event.
struct TEventBinding {
    std::string name;
    TNotifyEvent notify;  // OnClick, OnResize, OnShow
    TKeyEvent key;        // OnKeyDown
};

template <class F>
TEventBinding Handler(std::string name, F* form, void (F::*handler)(TObject*)) {
    return {std::move(name), [form, handler](TObject* sender) { (form->*handler)(sender); }, {}};
}

template <class F>
TEventBinding Handler(std::string name, F* form,
                      void (F::*handler)(TObject*, std::uint16_t&, TShiftState)) {
    return {std::move(name),
            {},
            [form, handler](TObject* sender, std::uint16_t& key, TShiftState shift) {
                (form->*handler)(sender, key, shift);
            }};
}

class TForm : public TControl {
  public:
    TForm();
    ~TForm() override;

    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);

    // The smallest outer size, frame included, in the description's pixels (scaled to the
    // screen's density like every size); 0 by 0 removes the limit.
    void SetOuterMinimumSize(int width, int height);
    int MinWidth() const { return minWidth_; }  // the description's (96 pixels per inch)
    int MinHeight() const { return minHeight_; }

    TNotifyEvent OnResize;

    // Shows the window as its description says: maximised, centred when restored, with the
    // focus on the first pane in tab order.
    void Show();
    // Shows it restored with the given client size (tests, benchmarks).
    void ShowNormal(int clientWidth, int clientHeight);
    void Close();
    NativeForm& Window() const;

    // The panes in tab order.
    const std::vector<TMemo*>& TabOrder() const { return tabOrder_; }
    // Moves the focus to the next pane in tab order after the one that has it.
    void FocusNextPane(bool backwards = false);

    // From the back end: the client area has a new size. The aligned children are placed
    // first, then OnResize runs.
    void ClientResized(int width, int height);

    // The density of the screen the window is on (96 until the window says otherwise).
    int PixelsPerInch() const override { return pixelsPerInch_; }
    // From the back end: the window is now on a screen of this density. The controls take
    // their description's sizes and fonts at it; the back end then gives the window its new
    // size, whose resize lays the form out. A density of 0 or an absurd one counts as 96.
    void ChangePixelsPerInch(int pixelsPerInch);

  protected:
    // Builds the controls of the description (the root object is this form) and binds
    // fields and handlers by name. Throws std::runtime_error when the description names a
    // class, property, field or handler that is not known.
    void ReadForm(std::string_view description, const std::vector<TFieldBinding>& fields,
                  const std::vector<TEventBinding>& handlers);

  private:
    friend class TFormReader;

    std::u16string caption_;
    void ApplyOuterMinimumSize();

    int minWidth_ = 0;  // at 96 pixels per inch
    int minHeight_ = 0;
    int pixelsPerInch_ = kDesignPixelsPerInch;
    std::vector<std::unique_ptr<TObject>> components_;  // the form's non-visual components
    std::vector<TMemo*> tabOrder_;
};
