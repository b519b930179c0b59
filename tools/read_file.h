// Reading a whole input file, shared by the content tools.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>

// Reads the file at `path` into `bytes`. Answers false and says why in `reason` ("no such file
// or directory", "is a directory", ...) when it cannot.
inline bool readWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        reason = "is a directory";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "reading failed";
        return false;
    }
    return true;
}
