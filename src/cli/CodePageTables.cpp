/*
 * Builds the locale's code page into lookup tables and keeps them until AnsiCodePageName reports a
 * different name. AnsiTable fills both directions of a single-byte table under a mutex. UnitBytes
 * instances all refer to one static table with one entry per UTF-16 unit, and each entry is filled
 * the first time its unit is appended.
 */
#include "CodePageTables.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "CodePage.h"

namespace corvalen::cli::engine {
namespace {

constexpr std::int8_t kUnknown = 0;
constexpr std::int8_t kNone = -1;

}  // namespace

const SingleByteTable& AnsiTable() {
    static std::mutex mutex;
    static std::string known;
    static SingleByteTable table;
    const std::lock_guard lock(mutex);
    const std::string name = AnsiCodePageName();
    // The table is rebuilt on the first call, when byteOf is still empty, and whenever the code
    // page's name changes.
    if (name != known || table.byteOf.empty()) {
        const std::array<std::int32_t, 256> units = AnsiByteUnits();
        // byteOf has one slot for each of the 65536 UTF-16 units, and each slot starts at -1 for
        // "no byte".
        table.byteOf.assign(65536, -1);
        for (unsigned byte = 0; byte < 256; ++byte) {
            table.valid[byte] = units[byte] >= 0;
            table.unit[byte] = table.valid[byte] ? static_cast<char16_t>(units[byte]) : u'\0';
            // Only a slot still at -1 is written, so when several bytes give the same unit, the
            // lowest byte is the one kept.
            if (table.valid[byte] && table.byteOf[table.unit[byte]] < 0)
                table.byteOf[table.unit[byte]] = static_cast<std::int16_t>(byte);
        }
        known = name;
    }
    return table;
}

UnitBytes::UnitBytes() : table_(Table()) {}

bool UnitBytes::Append(char16_t unit, std::string& out) {
    Entry& entry = table_[unit];
    // A unit is converted alone once, and its bytes are stored when they fit the five-byte array;
    // otherwise it is marked -1, so later calls fail at once. An empty result leaves the entry at
    // 0, so that unit is tried again next time and appends nothing.
    if (entry.length == kUnknown) {
        const auto bytes = Utf16ToAnsiExact(std::u16string_view(&unit, 1));
        entry.length = bytes && bytes->size() <= sizeof entry.bytes
                           ? static_cast<std::int8_t>(bytes->size())
                           : kNone;
        if (entry.length > 0) std::memcpy(entry.bytes, bytes->data(), bytes->size());
    }
    if (entry.length == kNone) return false;
    out.append(entry.bytes, static_cast<std::size_t>(entry.length));
    return true;
}

std::vector<UnitBytes::Entry>& UnitBytes::Table() {
    static std::string known;
    static std::vector<Entry> table;
    const std::string name = AnsiCodePageName();
    // assign resets every entry to "not known" in the same vector, so the references that
    // UnitBytes objects hold stay valid.
    if (name != known || table.empty()) {
        table.assign(65536, Entry{});
        known = name;
    }
    return table;
}

}  // namespace corvalen::cli::engine
