/*
 * Low-level POSIX helpers behind the device's persistence: reading a whole file, replacing a whole
 * file through a temporary file and a rename, and durable writes at an offset. The write helpers
 * loop over partial writes and retry when a signal interrupts them (EINTR). Each one flushes with
 * fsync or fdatasync before it reports success. Replacement also flushes the parent directory, so
 * the rename itself survives a crash.
 */
#include "Files.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace worm {

namespace {

bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write leaves the rest of the view in place, so the loop goes on from where the
        // kernel stopped.
        content.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool writeAllAt(int fd, std::string_view content, off_t offset)
{
    while (!content.empty()) {
        ssize_t n = ::pwrite(fd, content.data(), content.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(n));
        // pwrite does not move the file offset, so the position is advanced here by the number of
        // bytes written.
        offset += n;
    }
    return true;
}

void syncDirectory(const std::filesystem::path &dir)
{
    // An empty parent path means the file sits in the current directory.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool readFile(const std::filesystem::path &file, std::string &content)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    content = buf.str();
    // A missing file already fails at the open; after that, only the stream's bad bit reports a
    // read error.
    return !in.bad();
}

bool writeFileAtomically(const std::filesystem::path &file, std::string_view content)
{
    auto tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The data is flushed before the rename, so the target name never points at content that is
    // not yet on disk.
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncDirectory(file.parent_path());
    return true;
}

bool writeDurablyAt(const std::filesystem::path &file, uintmax_t offset, std::string_view content)
{
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto at = static_cast<off_t>(offset);
    struct stat st {};
    // Example: with a 120-byte file and offset 100, the 20 stale bytes are cut off before the
    // write. With a 90-byte file the call fails, because writing there would leave a hole.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= at && (st.st_size == at || ::ftruncate(fd, at) == 0);
    ok = ok && writeAllAt(fd, content, at) && ::fdatasync(fd) == 0;
    if (!ok && st.st_size >= at)
        (void)::ftruncate(fd, at); // best effort; the next write cuts it off anyway
    return ::close(fd) == 0 && ok;
}

bool truncateFile(const std::filesystem::path &file, uintmax_t size)
{
    return ::truncate(file.c_str(), static_cast<off_t>(size)) == 0;
}

} // namespace worm
