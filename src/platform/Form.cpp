/*
 * Builds a form from a parsed description: TFormReader applies the root's properties, then creates
 * each child object depth first, applies its properties, binds the named fields, and collects the
 * memos for tab order. Any unknown class, property, value or handler throws a runtime_error naming
 * the line and the object. TForm owns the native window, the control tree and the non-visual
 * components, and it handles density changes, showing, pane focus cycling and client resizes.
 * ReadForm has to run before Show or FocusNextPane have panes to focus.
 */
#include "Form.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "CommandGuard.h"
#include "Glyph.h"
#include "Memo.h"
#include "Panel.h"
#include "Resources.h"
#include "SpeedButton.h"
#include "Splitter.h"

// Builds the controls of a description and applies their properties.
class TFormReader {
  public:
    TFormReader(TForm& form, const std::vector<TFieldBinding>& fields,
                const std::vector<TEventBinding>& handlers)
        : form_(form) {
        // Keyed by name; with a duplicate name, emplace keeps the first entry.
        for (const TFieldBinding& field : fields)
            fields_.emplace(field.name, &field);
        for (const TEventBinding& handler : handlers)
            handlers_.emplace(handler.name, &handler);
    }

    void Read(const TObjectDescription& root) {
        ApplyFormProperties(root);
        for (const TObjectDescription& child : root.children)
            Create(child, form_);
        for (const auto& [name, field] : fields_) {
            // This check runs after the whole tree has been created, so a missing object throws
            // with the controls already adopted by the form.
            if (!bound_.count(name))
                throw std::runtime_error("form description: no object " + name);
        }
        // Stable, so panes with equal TabOrder keep their creation order. For example, A, B and C
        // with 1, 0 and 1 become B, A, C.
        std::stable_sort(tabbed_.begin(), tabbed_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : tabbed_)
            form_.tabOrder_.push_back(entry.second);
        // Lays out the form's top-level aligned children once all of them exist.
        form_.Realign();
    }

  private:
    [[noreturn]] static void Fail(const TObjectDescription& object, const std::string& what) {
        throw std::runtime_error("form description, line " + std::to_string(object.line) + ", " +
                                 object.name + ": " + what);
    }

    static long long Integer(const TObjectDescription& object, const std::string& name,
                             const TPropertyValue& value) {
        // The value is read as a long long; callers narrow it to int.
        if (value.kind != TPropertyValue::Kind::Integer) Fail(object, name + " is no number");
        return value.integer;
    }

    static const std::string& Identifier(const TObjectDescription& object, const std::string& name,
                                         const TPropertyValue& value) {
        if (value.kind != TPropertyValue::Kind::Identifier)
            Fail(object, name + " is no identifier");
        return value.identifier;
    }

    static const std::u16string& String(const TObjectDescription& object, const std::string& name,
                                        const TPropertyValue& value) {
        if (value.kind != TPropertyValue::Kind::String) Fail(object, name + " is no string");
        return value.string;
    }

    const TEventBinding& Handler(const TObjectDescription& object, const std::string& name,
                                 const TPropertyValue& value) {
        const std::string& handler = Identifier(object, name, value);
        const auto found = handlers_.find(handler);
        if (found == handlers_.end()) Fail(object, "no handler " + handler);
        return *found->second;
    }

    TNotifyEvent Notify(const TObjectDescription& object, const std::string& name,
                        const TPropertyValue& value) {
        const TEventBinding& handler = Handler(object, name, value);
        // A handler without a sender-only form, such as a key handler, is rejected here.
        if (!handler.notify) Fail(object, name + " needs a handler of a sender alone");
        return handler.notify;
    }

    void Bind(const TObjectDescription& object, TObject* created) {
        const auto found = fields_.find(object.name);
        // An object without a field is allowed; a field whose bind returns false means the created
        // object's class does not fit.
        if (found == fields_.end()) return;
        if (!found->second->bind(created)) Fail(object, "the field has another class");
        bound_.insert(object.name);
    }

    // Properties every control understands; false for any other.
    static bool ApplyCommon(TControl& control, TRect& bounds, TFont& font,
                            const TObjectDescription& object, const std::string& name,
                            const TPropertyValue& value) {
        static const std::map<std::string, TAlign> kAligns{
            {"alNone", TAlign::alNone},     {"alTop", TAlign::alTop},
            {"alBottom", TAlign::alBottom}, {"alLeft", TAlign::alLeft},
            {"alRight", TAlign::alRight},   {"alClient", TAlign::alClient}};
        if (name == "Left") {
            bounds.Left = static_cast<int>(Integer(object, name, value));
        } else if (name == "Top") {
            bounds.Top = static_cast<int>(Integer(object, name, value));
        } else if (name == "Width" || name == "ClientWidth") {
            bounds.Width = static_cast<int>(Integer(object, name, value));
        } else if (name == "Height" || name == "ClientHeight") {
            bounds.Height = static_cast<int>(Integer(object, name, value));
        } else if (name == "Align") {
            const auto found = kAligns.find(Identifier(object, name, value));
            if (found == kAligns.end()) Fail(object, "unknown alignment");
            // The alignment takes effect at once, while bounds and font are only collected here
            // and applied by the caller after all properties.
            control.SetAlign(found->second);
        } else if (name == "Font.Name") {
            font.Name = String(object, name, value);
        } else if (name == "Font.Height") {
            font.Height = static_cast<int>(Integer(object, name, value));
        } else if (name == "Font.Charset" || name == "Font.Color" || name == "Font.Style" ||
                   name == "ParentFont" || name == "TabOrder" || name == "Color") {
            // The defaults the window is drawn with: the system's colours, no style.
        } else {
            // Lets the caller try class-specific properties before failing.
            return false;
        }
        return true;
    }

    void ApplyFormProperties(const TObjectDescription& root) {
        TRect client;
        // Fields the description leaves out keep the form's current font.
        TFont font = form_.Font();
        for (const auto& [name, value] : root.properties) {
            if (ApplyCommon(form_, client, font, root, name, value)) continue;
            if (name == "Caption") {
                form_.SetCaption(String(root, name, value));
            } else if (name == "Constraints.MinWidth") {
                form_.minWidth_ = static_cast<int>(Integer(root, name, value));
            } else if (name == "Constraints.MinHeight") {
                form_.minHeight_ = static_cast<int>(Integer(root, name, value));
            } else if (name == "OnResize") {
                form_.OnResize = Notify(root, name, value);
            } else if (name == "Position") {
                // Only the values that Show carries out are accepted.
                if (Identifier(root, name, value) != "poScreenCenter")
                    Fail(root, "only a centred window is known");
            } else if (name == "WindowState") {
                if (Identifier(root, name, value) != "wsMaximized")
                    Fail(root, "only a maximised start is known");
            } else if (name == "PixelsPerInch") {
                // Design bounds are stored at 96 pixels per inch, so any other design density is
                // refused.
                if (Integer(root, name, value) != kDesignPixelsPerInch)
                    Fail(root, "only a form laid out for 96 pixels per inch is known");
            } else if (name == "OldCreateOrder" || name == "TextHeight") {
                // Nothing depends on these.
            } else {
                Fail(root, "unknown property " + name);
            }
        }
        // The constraints read in the loop are scaled here at the current density; the client size
        // is stored unscaled as design bounds and then placed scaled.
        form_.SetFont(font);
        form_.ApplyOuterMinimumSize();
        form_.designBounds_ = {0, 0, client.Width, client.Height};
        form_.ApplyBounds({0, 0, form_.Scaled(client.Width), form_.Scaled(client.Height)});
    }

    void Create(const TObjectDescription& object, TControl& parent) {
        // Dialogs are not controls: they go to components_, outside the control tree, and their
        // children are not read.
        if (object.className == "TOpenDialog") {
            auto dialog = std::make_unique<TOpenDialog>(object.name);
            for (const auto& [name, value] : object.properties) {
                if (name == "OnShow") {
                    dialog->OnShow = Notify(object, name, value);
                } else if (name != "Left" && name != "Top") {  // places at design time only
                    Fail(object, "unknown property " + name);
                }
            }
            Bind(object, dialog.get());
            form_.components_.push_back(std::move(dialog));
            return;
        }

        std::unique_ptr<TControl> control;
        if (object.className == "TPanel") {
            control = std::make_unique<TPanel>(parent, object.name);
        } else if (object.className == "TSpeedButton") {
            control = std::make_unique<TSpeedButton>(parent, object.name);
        } else if (object.className == "TSplitter") {
            control = std::make_unique<TSplitter>(parent, object.name);
        } else if (object.className == "TMemo") {
            control = std::make_unique<TMemo>(parent, object.name);
        } else {
            // Fail throws, so control is non-null below.
            Fail(object, "unknown class " + object.className);
        }
        TRect bounds;
        // A child starts from its parent's font.
        TFont font = parent.Font();
        std::optional<TGlyph> glyph;
        std::optional<TGlyph> doubleGlyph;
        bool glyphRight = false;
        int tabOrder = 0;
        for (const auto& [name, value] : object.properties) {
            // TabOrder is also accepted, and ignored, by ApplyCommon, so recording it here does
            // not stop the loop from continuing.
            if (name == "TabOrder") tabOrder = static_cast<int>(Integer(object, name, value));
            if (ApplyCommon(*control, bounds, font, object, name, value)) continue;
            auto* button = dynamic_cast<TSpeedButton*>(control.get());
            auto* memo = dynamic_cast<TMemo*>(control.get());
            if (button && name == "Caption") {
                button->SetCaption(String(object, name, value));
            } else if (button && name == "Glyph") {
                // Beside each glyph "x.bmp" the same image drawn at twice the size, "x-2x.bmp".
                const std::u16string& file = String(object, name, value);
                const std::string single(file.begin(), file.end());
                // rfind gives npos when there is no dot, and substr then keeps the whole name; for
                // example, "open.bmp" and "open" both lead to "open-2x.bmp".
                const std::string stem = single.substr(0, single.rfind('.'));
                glyph = ReadBitmapGlyph(EmbeddedResource(single));
                doubleGlyph = ReadBitmapGlyph(EmbeddedResource(stem + "-2x.bmp"));
            } else if (button && name == "Layout") {
                const std::string& layout = Identifier(object, name, value);
                if (layout != "blGlyphRight" && layout != "blGlyphLeft")
                    Fail(object, "unknown layout " + layout);
                glyphRight = layout == "blGlyphRight";
            } else if (button && name == "OnClick") {
                button->OnClick = Notify(object, name, value);
            } else if (memo && name == "AccessibleName") {
                memo->SetAccessibleName(String(object, name, value));
            } else if (memo && name == "ScrollBars") {
                if (Identifier(object, name, value) != "ssBoth")
                    Fail(object, "only both scroll bars are known");
            } else if (memo && name == "OnKeyDown") {
                const TEventBinding& handler = Handler(object, name, value);
                if (!handler.key) Fail(object, "OnKeyDown needs a key handler");
                memo->OnKeyDown = handler.key;
            } else {
                Fail(object, "unknown property " + name);
            }
        }
        // The glyph is set after the loop, so Layout may come before or after Glyph.
        if (auto* button = dynamic_cast<TSpeedButton*>(control.get()); button && glyph)
            button->SetGlyph(std::move(*glyph), glyphRight, std::move(doubleGlyph));
        control->SetFont(font);
        control->designBounds_ = bounds;
        // The parent's bounds are already set (the form in ApplyFormProperties, otherwise in the
        // parent's own Create), which ScaledDesignBounds needs. ApplyBounds avoids a realign of
        // the parent for each child.
        control->ApplyBounds(control->ScaledDesignBounds());
        // The raw pointer stays valid because the memo is owned by its parent and lives as long as
        // the form.
        if (auto* memo = dynamic_cast<TMemo*>(control.get())) tabbed_.emplace_back(tabOrder, memo);
        // Adopt also clears the parent's cached alignment order.
        TControl& created = *parent.Adopt(std::move(control));
        Bind(object, &created);
        // Children are created only after this control has its bounds, since their scaled places
        // read its align area.
        for (const TObjectDescription& child : object.children)
            Create(child, created);
        // Places this control's aligned children now that all of them exist.
        created.Realign();
    }

    TForm& form_;
    // These point into the caller's vectors, so they are only valid while the reader is in use
    // within ReadForm.
    std::map<std::string, const TFieldBinding*> fields_;
    std::map<std::string, const TEventBinding*> handlers_;
    std::set<std::string> bound_;
    std::vector<std::pair<int, TMemo*>> tabbed_;
};

TForm::TForm() : TControl(nullptr, std::string()) {
    SetNative(CreateNativeForm(*this));
    // The form is the root, so this density is the one every control reports.
    pixelsPerInch_ = SanePixelsPerInch(Window().PixelsPerInch());
}

// The controls go before the form's own members: while a native window is destroyed the system
// may still tell the form (a focus change), and nothing it reaches may be gone by then.
TForm::~TForm() {
    // Cleared first so a resize during teardown calls nothing, and the tab list holds no pointers
    // to destroyed memos.
    OnResize = nullptr;
    tabOrder_.clear();
    DestroyControls();
    components_.clear();
}

NativeForm& TForm::Window() const {
    // Relies on the constructor having given the form a native control made by CreateNativeForm.
    return static_cast<NativeForm&>(Native());
}

void TForm::SetCaption(std::u16string caption) {
    caption_ = std::move(caption);
    Window().SetCaption(caption_);
}

void TForm::SetOuterMinimumSize(int width, int height) {
    minWidth_ = width;
    minHeight_ = height;
    ApplyOuterMinimumSize();
}

void TForm::ApplyOuterMinimumSize() {
    // The minimums are kept at design density and scaled on each call, so a density change
    // reapplies them.
    Window().SetOuterMinimumSize(Scaled(minWidth_), Scaled(minHeight_));
}

void TForm::ChangePixelsPerInch(int pixelsPerInch) {
    // The density changes first, so Scaled and ScaledFont below use the new value. The form's own
    // bounds are not changed here; they come from ClientResized.
    pixelsPerInch_ = SanePixelsPerInch(pixelsPerInch);
    SetFont(Font());
    ApplyOuterMinimumSize();
    RescaleChildren();
}

void TForm::ReadForm(std::string_view description, const std::vector<TFieldBinding>& fields,
                     const std::vector<TEventBinding>& handlers) {
    const TObjectDescription root = ReadFormDescription(description);
    // A temporary reader; its errors reach the caller.
    TFormReader(*this, fields, handlers).Read(root);
}

void TForm::Show() {
    Window().ShowMaximizedCentred();
    if (!tabOrder_.empty()) tabOrder_.front()->SetFocus();
}

void TForm::ShowNormal(int clientWidth, int clientHeight) {
    Window().ShowNormal(clientWidth, clientHeight);
    // Focus already on a pane is kept.
    if (!tabOrder_.empty() && std::none_of(tabOrder_.begin(), tabOrder_.end(),
                                           [](TMemo* memo) { return memo->Focused(); }))
        tabOrder_.front()->SetFocus();
}

void TForm::Close() {
    Window().Close();
}

void TForm::FocusNextPane(bool backwards) {
    if (tabOrder_.empty()) return;
    const auto count = static_cast<std::ptrdiff_t>(tabOrder_.size());
    std::ptrdiff_t current = -1;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (tabOrder_[static_cast<std::size_t>(i)]->Focused()) current = i;
    }
    // Cycles through the panes. For example, with 3 panes and the pane at 2 focused, forward gives
    // (2 + 1) % 3 = 0; with the pane at 0 focused, backwards gives (0 + 2) % 3 = 2. With no pane
    // focused, both directions go to 0; if several report focus, the last one counts.
    const std::ptrdiff_t next = current < 0 ? 0 : (current + (backwards ? count - 1 : 1)) % count;
    tabOrder_[static_cast<std::size_t>(next)]->SetFocus();
}

void TForm::ClientResized(int width, int height) {
    // ApplyBounds only lays out the children on a size change; Realign lays them out regardless.
    ApplyBounds({0, 0, width, height});
    Realign();
    // Guarded, so an exception from the handler is shown to the user instead of leaving the
    // toolkit's event handler.
    if (OnResize) RunGuarded([this] { OnResize(this); });
}
