// A replacement that collects its content and writes it whole at Commit().
#include <string>

#include "FileSystem.h"

namespace corvalen {

struct FileReplacement::State {
    std::filesystem::path path;
    WriteOptions options;
    std::string bytes;
};

FileReplacement::FileReplacement(const std::filesystem::path& path, const WriteOptions& options)
    : state_(new State{path, options, {}}) {}

FileReplacement::~FileReplacement() = default;

void FileReplacement::Write(std::string_view bytes) {
    state_->bytes.append(bytes);
}

void FileReplacement::Commit() {
    WriteFileAtomically(state_->path, state_->bytes, state_->options);
    std::string().swap(state_->bytes);
}

}  // namespace corvalen
