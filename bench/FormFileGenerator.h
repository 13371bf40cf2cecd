// A made-up but realistic form file for benchmarks: nested objects with the usual properties,
// about a third of the lines holding captions, hints, texts and string-list items whose
// characters above 127 stand as character codes; CR LF line breaks. It comes in both forms: as
// saved (codes, every unit ASCII, so the units are also the file's bytes) and decoded (the codes
// turned into characters inside the literals), built side by side so that neither depends on the
// conversions. The same seed always gives the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace corvalen::bench {

struct FormFile {
    std::u16string coded;    // as a form file holds it: 'abc'#20013#25991'def'
    std::u16string decoded;  // what CodesToChars makes of it: 'abc中文def'
};

class FormFileGenerator {
  public:
    explicit FormFileGenerator(std::uint64_t seed) : random_(seed) {}

    // A file of about `units` units in its coded form.
    FormFile Generate(std::size_t units) {
        file_ = {};
        target_ = units;
        Line(0, u"object Form1: TForm1");
        Properties(1, 14);
        for (int child = 1; Room() > 0; ++child)
            Object(1, child, 0);
        Line(0, u"end");
        return std::move(file_);
    }

  private:
    static constexpr std::size_t kReserve = 4096;  // about what the last object may still take

    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

    std::size_t Room() const {
        return file_.coded.size() + kReserve < target_ ? target_ - kReserve - file_.coded.size()
                                                       : 0;
    }

    // The same piece in both forms.
    void Both(std::u16string_view piece) {
        file_.coded += piece;
        file_.decoded += piece;
    }

    void Line(int depth, std::u16string_view text) {
        Both(std::u16string(2 * static_cast<std::size_t>(depth), u' '));
        Both(text);
        Both(u"\r\n");
    }

    static std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

    std::u16string Number(std::size_t bound) { return Ascii(std::to_string(Below(bound))); }

    // A nested object: its properties, then its children, while there is room.
    void Object(int depth, int number, int level) {
        static constexpr std::string_view kClasses[] = {"TPanel", "TLabel",    "TButton",
                                                        "TEdit",  "TGroupBox", "TComboBox",
                                                        "TMemo",  "TCheckBox", "TDBGrid"};
        const std::string_view type = kClasses[Below(std::size(kClasses))];
        const std::u16string name = Ascii(std::string(type.substr(1)) + std::to_string(number));
        Line(depth, u"object " + name + u": " + Ascii(type));
        Properties(depth + 1, 4 + Below(10));
        if (level < 4) {
            const std::size_t children = Below(level == 0 ? 6 : 4);
            for (std::size_t i = 0; i < children && Room() > 0; ++i) {
                Object(depth + 1, number * 10 + static_cast<int>(i), level + 1);
            }
        }
        Line(depth, u"end");
    }

    // `count` property lines, about a third of them strings with codes.
    void Properties(int depth, std::size_t count) {
        static constexpr std::string_view kPlain[] = {
            "Left = ",           "Top = ",
            "Width = ",          "Height = ",
            "TabOrder = ",       "Font.Height = ",
            "ImageIndex = ",     "ParentFont = False",
            "Font.Style = []",   "Anchors = [akLeft, akTop, akRight]",
            "Color = clBtnFace", "Font.Name = 'Tahoma'"};
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t pick = Below(30);
            if (pick < 6) {
                StringProperty(depth, pick < 3 ? u"Caption = " : u"Hint = ");
            } else if (pick < 8) {
                StringList(depth);
            } else if (pick < 9) {
                LongString(depth);
            } else {
                const std::string_view plain = kPlain[Below(std::size(kPlain))];
                Line(depth, Ascii(plain) + (plain.back() == ' ' ? Number(1000) : u""));
            }
        }
    }

    void StringProperty(int depth, std::u16string_view name) {
        Both(std::u16string(2 * static_cast<std::size_t>(depth), u' '));
        Both(name);
        Value();
        Both(u"\r\n");
    }

    void StringList(int depth) {
        Line(depth, u"Items.Strings = (");
        const std::size_t items = 1 + Below(6);
        for (std::size_t i = 0; i < items; ++i) {
            Both(std::u16string(2 * static_cast<std::size_t>(depth + 1), u' '));
            Value();
            Both(i + 1 < items ? u"\r\n" : u")\r\n");
        }
    }

    // A string too long for one line, continued with '+'.
    void LongString(int depth) {
        Both(std::u16string(2 * static_cast<std::size_t>(depth), u' '));
        Both(u"SQL.Text = ");
        const std::size_t parts = 2 + Below(4);
        for (std::size_t i = 0; i < parts; ++i) {
            if (i > 0)
                Both(u" +\r\n" + std::u16string(2 * static_cast<std::size_t>(depth + 1), ' '));
            Value();
        }
        Both(u"\r\n");
    }

    // One string value: quoted stretches of ASCII and rows of codes, now and then split by codes
    // below 128 (#13#10), which stay codes in both forms.
    void Value() {
        const std::size_t groups = Below(8) == 0 ? 2 : 1;
        for (std::size_t g = 0; g < groups; ++g) {
            if (g > 0) Both(u"#13#10");
            Group();
        }
    }

    // A literal of the decoded form; in the coded form each run of units of 128 or more stands
    // outside the quotes as codes.
    void Group() {
        static constexpr char16_t kScripts[][2] = {{0x4E00, 0x9FA5},
                                                   {0x4E00, 0x9FA5},
                                                   {0x0410, 0x044F},
                                                   {0x00C0, 0x00FF},
                                                   {0x3041, 0x30F6}};
        const auto& script = kScripts[Below(std::size(kScripts))];
        std::size_t segments = 1 + Below(4);
        bool high = Below(2) == 0;
        file_.decoded += u'\'';
        for (; segments > 0; --segments, high = !high) {
            if (high) {
                for (std::size_t i = 1 + Below(6); i > 0; --i) {
                    const auto unit =
                        static_cast<char16_t>(script[0] + Below(script[1] - script[0] + 1u));
                    file_.decoded += unit;
                    file_.coded += u'#' + Ascii(std::to_string(unit));
                }
            } else {
                static constexpr std::string_view kWords[] = {
                    "OK", "Cancel", "File", "name", ": ", "(&S)", "it''s", "%d", " ", "..."};
                std::u16string words;
                for (std::size_t i = 1 + Below(3); i > 0; --i) {
                    words += Ascii(kWords[Below(std::size(kWords))]);
                }
                file_.decoded += words;
                file_.coded += u'\'' + words + u'\'';
            }
        }
        file_.decoded += u'\'';
    }

    std::mt19937_64 random_;
    FormFile file_;
    std::size_t target_ = 0;
};

// A form file of about `units` units in its coded form, and its decoded form.
inline FormFile GenerateFormFile(std::size_t units, std::uint64_t seed = 1) {
    return FormFileGenerator(seed).Generate(units);
}

}  // namespace corvalen::bench
