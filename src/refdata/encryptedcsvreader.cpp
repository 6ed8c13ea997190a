#include "refdata/encryptedcsvreader.h"

#if defined(_WIN32)
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {
namespace {

// Null unless `path` names a regular file: a named pipe would block the open until a writer came, and
// a folder would read as an empty file.
std::FILE* OpenRegularFile(const std::string& path) {
#if defined(_WIN32)
    std::FILE* file = std::fopen(path.c_str(), "rb");
    struct _stat64 info;
    if (file != nullptr && (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
#else
    // Without blocking, then checked on the file opened, so that nothing can swap it in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    std::FILE* file = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        file = fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
#endif
}

}  // namespace

EncryptedCsvReader::~EncryptedCsvReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool EncryptedCsvReader::Open(const std::string& path, std::string_view key, ReaderOptions options) {
    cipher_.SetKey(key);
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    file_ = OpenRegularFile(path);
    options_ = options;
    position_ = 0;
    valid_ = 0;
    lastReadFull_ = false;
    lineFeeds_ = 0;
    recordLine_ = 0;
    if (file_ == nullptr || std::ferror(file_)) return false;
    if (options_.skipHeader) {
        ReadChunk();
        while (position_ < valid_ && chunk_[position_] != '\n') ++position_;
        if (position_ < valid_) {
            ++position_;
            ++lineFeeds_;
        }
    }
    return true;
}

void EncryptedCsvReader::ReadChunk() {
    // The buffer is not cleared: a short last block is deciphered with what the previous chunk left.
    const size_t count = std::fread(chunk_, 1, sizeof chunk_, file_);
    valid_ = static_cast<int32_t>(count);
    position_ = 0;
    lastReadFull_ = count == sizeof chunk_;
    if (count > 0) cipher_.DecryptLittleEndian(chunk_, (count + 7) / 8);
}

int EncryptedCsvReader::NextRecord() {
    fields_.clear();
    fields_.emplace_back();
    recordLine_ = lineFeeds_ + 1;
    bool quoted = false;
    do {
        if (position_ >= valid_) {
            if (file_ != nullptr && !std::ferror(file_) && !std::feof(file_))
                ReadChunk();
            else
                lastReadFull_ = false;
        }
        while (position_ < valid_) {
            const char byte = static_cast<char>(chunk_[position_++]);
            if (byte == options_.quote) {
                quoted = !quoted;
            } else if (byte == '\n') {
                ++lineFeeds_;
                if (!quoted) return static_cast<int>(fields_.size());
                fields_.back().push_back(byte);
            } else if (!quoted && byte == options_.separator) {
                fields_.emplace_back();
            } else {
                fields_.back().push_back(byte);
            }
        }
    } while (lastReadFull_);
    if (!fields_.back().empty()) return static_cast<int>(fields_.size());
    fields_.clear();
    return 0;
}

}  // namespace quorvane
