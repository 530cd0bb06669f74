// Writing the archive. Finding its files is in zipfile_paths.cpp.
#include "libqelcommon/zipfile.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>

#include "libcommon/rk_digest.h"
#include "libcommon/rk_log.h"
#include "libcommon/scoped.h"
#include "libcommoncpp/string_utils.h"

RK_LOG_SOURCE("zipfile");

namespace {

constexpr uint64_t kZip64Size = 0xFFFFFFFF;
constexpr uint32_t kPieceSize = 2048;
constexpr int kMemoryLevel = 8;

struct NameEncoding {
    uLong madeBy;
    uLong flags;
};

constexpr NameEncoding kAsciiName{};
// The flag alone is not enough: unzip reads a name in the OEM code page unless it comes from NTFS.
constexpr NameEncoding kUtf8Name{.madeBy = 0x0B14, .flags = 1 << 11};

// A file as long as it was when it was opened. A log grows while it is packed, and an encrypted entry
// opens only if its content has the checksum that was taken beforehand.
class Source {
public:
    explicit Source(const std::string& path)
        : m_file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
        LARGE_INTEGER size;
        if (m_file && GetFileSizeEx(m_file.get(), &size)) {
            m_size = size.QuadPart;
        } else {
            m_file.reset();
        }
    }

    bool isLarge() const { return m_size >= kZip64Size; }

    // Hands the content over from its start, for as long as take returns true. True when all was taken.
    bool read(auto take) const {
        if (!m_file || !SetFilePointerEx(m_file.get(), {}, nullptr, FILE_BEGIN)) {
            return false;
        }
        uint8_t piece[kPieceSize];
        DWORD count = 0;
        for (uint64_t left = m_size; left > 0; left -= count) {
            const auto wanted = static_cast<DWORD>(std::min<uint64_t>(left, sizeof piece));
            if (!ReadFile(m_file.get(), piece, wanted, &count, nullptr) || count == 0 || !take(piece, count)) {
                return false;
            }
        }
        return true;
    }

private:
    UniqueHandle m_file;
    uint64_t m_size = 0;
};

zipFile createArchive(const std::string& path) {
    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    files.zopen64_file = [](voidpf, const void* name, int) -> voidpf {
        return _wfopen(static_cast<const wchar_t*>(name), L"wb");
    };
    // minizip overlooks some failed writes; the stream remembers them.
    files.zclose_file = [](voidpf, voidpf handle) {
        auto* const stream = static_cast<FILE*>(handle);
        const bool damaged = ferror(stream) != 0;
        return fclose(stream) != 0 || damaged ? EOF : 0;
    };
    return zipOpen2_64(Utf8ToWide(path).c_str(), APPEND_STATUS_CREATE, nullptr, &files);
}

bool isAscii(const std::string& text) {
    return std::ranges::all_of(text, [](unsigned char c) { return c <= SCHAR_MAX; });
}

enum class Entry { Whole, SourceUnreadable, ArchiveBroken };

Entry addEntry(zipFile archive, const std::string& path, const std::string& name, const std::string& password) {
    uint32_t time = 0;
    GetFileDosTime(Utf8ToWide(path).c_str(), &time);
    zip_fileinfo info{};
    info.dosDate = time;

    const Source source{path};
    uint32_t crc = 0;
    const bool readable = password.empty() || source.read([&](const uint8_t* piece, uint32_t count) {
        crc = rk_crc32(crc, piece, count);
        return true;
    });
    if (!readable) {
        RK_LOG_AS("create_zipfile_func", RK_ERROR, "Checksum computation failed for file: %s", path.c_str());
        crc = 0;  // That of the empty entry.
    }

    const NameEncoding encoding = isAscii(name) ? kAsciiName : kUtf8Name;
    if (zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_COMPRESSION, /*raw=*/0, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY,
                                password.empty() ? nullptr : password.c_str(), crc, encoding.madeBy, encoding.flags,
                                source.isLarge()) != ZIP_OK) {
        return Entry::ArchiveBroken;
    }
    bool written = true;
    const bool whole = readable && source.read([&](const uint8_t* piece, uint32_t count) {
        written = zipWriteInFileInZip(archive, piece, count) == ZIP_OK;
        return written;
    });
    if (zipCloseFileInZip(archive) != ZIP_OK || !written) {
        return Entry::ArchiveBroken;
    }
    return whole ? Entry::Whole : Entry::SourceUnreadable;
}

int closeArchive(zipFile archive) {
    return zipClose(archive, nullptr);
}

}  // namespace

int32_t ZipDirectory(const std::string& dir, const std::string& zipPath, const std::string& password) {
    std::vector<std::string> files;
    const bool allFound = CollectFiles(&files, dir);

    const size_t prefix = dir.size() + (dir.ends_with('\\') ? 0 : 1);
    std::vector<std::string> names;
    for (const std::string& file : files) {
        std::string& name = names.emplace_back(file, file == dir ? file.rfind('\\') + 1 : prefix);
        std::ranges::replace(name, '\\', '/');
    }
    const int32_t result = create_zipfile_func(files, zipPath, names, password);
    return allFound ? result : kZipIncomplete;
}

int32_t ZipFiles(const std::vector<std::string>& files, const std::string& zipPath) {
    return create_zipfile_func(files, zipPath, files, "");
}

int32_t create_zipfile_func(const std::vector<std::string>& files, const std::string& zipPath,
                            const std::vector<std::string>& namesInZip, const std::string& password) {
    if (namesInZip.size() < files.size()) {
        return kZipIncomplete;
    }
    UniqueResource<zipFile, closeArchive> archive{createArchive(zipPath)};
    if (!archive) {
        return kZipIncomplete;
    }
    bool complete = true;
    for (size_t i = 0; i < files.size(); ++i) {
        const Entry entry = addEntry(archive.get(), files[i], namesInZip[i], password);
        if (entry == Entry::ArchiveBroken) {
            return kZipIncomplete;
        }
        complete = complete && entry == Entry::Whole;
    }
    return closeArchive(archive.release()) == ZIP_OK && complete ? kZipComplete : kZipIncomplete;
}

void GetFileDosTime(const wchar_t* path, uint32_t* dosDateTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    if (GetFileAttributesExW(path, GetFileExInfoStandard, &data) &&
        FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
        *dosDateTime = MAKELONG(time, date);
    }
}

bool IsLargeFile(const std::string& path) {
    return Source{path}.isLarge();
}
