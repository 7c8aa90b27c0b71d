// File helpers: every state change is written so that a crash leaves either
// the old or the new content.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace worm {

bool readFile(const std::filesystem::path &file, std::string &content);
// Temporary file beside the target, flushed, then renamed over it.
bool writeFileAtomically(const std::filesystem::path &file, std::string_view content);
// Writes content at offset and flushes it to the disk before returning. Whatever a failed
// earlier write left beyond offset is cut off first, so it never ends up inside the file;
// a file shorter than offset is refused.
bool writeDurablyAt(const std::filesystem::path &file, uintmax_t offset, std::string_view content);
bool truncateFile(const std::filesystem::path &file, uintmax_t size);

} // namespace worm
