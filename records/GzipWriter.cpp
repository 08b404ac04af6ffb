/*
 * Runs text through zlib's deflate into a fixed 64 KiB buffer and passes what each round produced
 * to the output callback. Write, Flush and Finish share one loop and differ in the flush mode. The
 * first failure sticks in failed_ and makes later calls return false; Finish must come last, since
 * it writes the trailer.
 */
#include "records/GzipWriter.h"

#include <zlib.h>

namespace {

constexpr std::size_t OutputPiece = 64 * 1024;

}  // namespace

struct GzipWriter::State {
    z_stream stream{};
    unsigned char output[OutputPiece];
    bool open = false;
};

GzipWriter::GzipWriter(Output output) : state_(std::make_unique<State>()), output_(std::move(output))
{
    // 15 + 16: a gzip header and trailer, so that the file is also what
    // gzip and every archive tool read.
    state_->open = deflateInit2(&state_->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                                Z_DEFAULT_STRATEGY) == Z_OK;
    failed_ = !state_->open;
}

GzipWriter::~GzipWriter()
{
    // Only frees zlib's state: without Finish the stream stays without its trailer.
    if (state_->open) deflateEnd(&state_->stream);
}

bool GzipWriter::Deflate(std::string_view text, int flush)
{
    if (failed_) return false;
    z_stream& stream = state_->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    int status = Z_OK;
    // A full buffer may mean more output is pending, so deflate runs again; Z_FINISH repeats until
    // the stream's end. Z_BUF_ERROR is no failure here: it comes when nothing was left to do, as
    // after a last piece that exactly filled the buffer.
    do {
        stream.next_out = state_->output;
        stream.avail_out = static_cast<uInt>(OutputPiece);
        status = deflate(&stream, flush);
        const std::size_t produced = OutputPiece - stream.avail_out;
        if (status == Z_STREAM_ERROR ||
            (produced > 0 && !output_(std::string_view(reinterpret_cast<const char*>(state_->output), produced)))) {
            failed_ = true;
            return false;
        }
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return true;
}

bool GzipWriter::Write(std::string_view text)
{
    // uInt is 32 bits: a longer text goes in parts.
    constexpr std::size_t Part = 1u << 30;
    for (std::size_t at = 0; at < text.size(); at += Part)
        if (!Deflate(text.substr(at, Part), Z_NO_FLUSH)) return false;
    return !failed_;
}

bool GzipWriter::Flush() { return Deflate({}, Z_SYNC_FLUSH); }

bool GzipWriter::Finish() { return Deflate({}, Z_FINISH); }
