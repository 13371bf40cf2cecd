#include "Application.h"

#include "Messages.h"
#include "TextEncoding.h"
#include "Utf8Replacing.h"

std::u16string ApplicationTitle() {
    const std::string path = corvalen::Utf16ToUtf8Replacing(ApplicationExePath(), '?');
    return corvalen::Utf8ToUtf16Replacing(corvalen::ApplicationTitle(path));
}
