#pragma once
// Reads a file the way a text-mode line read with a 512-byte buffer does: a carriage return
// before a line feed is dropped, and a line longer than 511 bytes comes back in pieces.
#include <cstddef>
#include <cstdio>
#include <string>

class LineReader {
public:
    static constexpr size_t kBufferSize = 512;

    // Reads from `file`, which stays the caller's to close.
    explicit LineReader(std::FILE* file) : m_file(file) {}

    // The next piece: at most kBufferSize - 1 bytes, ending after its line feed when that
    // fits, and cut at its first NUL byte as a C string would be. False at end of input.
    bool readLine(std::string& line);

private:
    int nextByte();

    std::FILE* m_file;
};
