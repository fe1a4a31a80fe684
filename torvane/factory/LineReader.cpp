/*
 * Text-mode line reading over a C stream: readLine gathers bytes from nextByte, which has already
 * folded a carriage return and line feed into one byte.
 */
#include "LineReader.h"

int LineReader::nextByte() {
    int byte = std::getc(m_file);
    if (byte == '\r') {
        int next = std::getc(m_file);
        if (next == '\n') {
            return '\n';
        }
        if (next != EOF) {
            std::ungetc(next, m_file);
        }
    }
    return byte;
}

bool LineReader::readLine(std::string& line) {
    line.clear();
    bool readAny = false;
    bool cutAtNul = false;
    for (size_t taken = 0; taken < kBufferSize - 1; ++taken) {
        int byte = nextByte();
        if (byte == EOF) {
            break;
        }
        readAny = true;
        // Later bytes are dropped but still consumed, so the following call does not return the
        // rest of this line's piece.
        if (byte == '\0') {
            cutAtNul = true;
        }
        if (!cutAtNul) {
            line.push_back(static_cast<char>(byte));
        }
        if (byte == '\n') {
            break;
        }
    }
    return readAny;
}
