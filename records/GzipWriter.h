#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Compresses text into one gzip stream as it comes, handing the compressed
// bytes on in pieces: memory stays the same whatever the length.
class GzipWriter {
public:
    // Gets each piece of compressed bytes; false stops the writing.
    using Output = std::function<bool(std::string_view bytes)>;
    explicit GzipWriter(Output output);
    ~GzipWriter();
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    bool Write(std::string_view text);
    // Hands on everything written so far, decodable as it stands (a sync
    // flush): if the writing then stops, the bytes handed on still read up
    // to here.
    bool Flush();
    // Ends the stream; nothing can be written after it.
    bool Finish();

private:
    bool Deflate(std::string_view text, int flush);

    struct State;
    std::unique_ptr<State> state_;
    Output output_;
    bool failed_ = false;
};
