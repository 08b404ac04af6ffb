/*
 * Cuts a record into lines, from memory or from a file that is plain or gzip. Both readers find
 * the line end themselves and pass the line through Hand, which numbers and checks it. The file
 * reader keeps a window of text that Fill extends, inflating if needed, and Next consumes. A line
 * is a view into that window, so it holds only until the following Next.
 */
#include "records/RecordLines.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "records/FolderFiles.h"
#include "records/RecordText.h"

namespace {

constexpr std::size_t ReadPiece = 64 * 1024;

}  // namespace

bool RecordLines::Hand(std::string_view& line, bool ended, std::string& error)
{
    ++number_;
    if (!ended) {
        cutOff_ = true;
        error = "cut off in the middle of line " + std::to_string(number_);
        return false;
    }
    // Stripped before the length check, so a line of exactly MaxRecordLine characters passes with
    // "\r\n" as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > MaxRecordLine) {
        error = "line " + std::to_string(number_) + ": line is too long";
        return false;
    }
    return true;
}

bool TextLines::Next(std::string_view& line, std::string& error)
{
    if (at_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', at_);
    const bool ended = end != std::string_view::npos;
    line = text_.substr(at_, ended ? end - at_ : std::string_view::npos);
    at_ = ended ? end + 1 : text_.size();
    return Hand(line, ended, error);
}

// A gzip stream being read.
struct FileLines::Inflater {
    z_stream stream{};
    unsigned char input[ReadPiece];
    bool finished = false;
};

FileLines::FileLines() = default;

FileLines::~FileLines()
{
    if (inflater_) inflateEnd(&inflater_->stream);
    if (file_ != nullptr) std::fclose(file_);
}

bool FileLines::Open(const std::string& path, std::string& error)
{
    std::uintmax_t size = 0;
    if (!RegularFileSize(path, size, error)) return false;
    // Bounds the bytes on disk only; Fill bounds the text they inflate to.
    if (size > MaxRecordBytes) {
        error = "larger than a record can be";
        return false;
    }
    std::string reason;
    std::FILE* file = OpenToRead(path, reason);
    if (file == nullptr) {
        error = "cannot be opened: " + reason;
        return false;
    }
    return Attach(file, error);
}

bool FileLines::Attach(std::FILE* file, std::string& error)
{
    file_ = file;
    unsigned char magic[2] = {};
    const std::size_t got = std::fread(magic, 1, 2, file_);
    std::rewind(file_);
    // The two bytes that open a gzip file pick the reader. A file shorter than that counts as
    // plain, and the rewind lets either reader start from the first byte.
    if (got == 2 && magic[0] == 0x1F && magic[1] == 0x8B) {
        inflater_ = std::make_unique<Inflater>();
        if (inflateInit2(&inflater_->stream, 15 + 16) != Z_OK) {  // gzip only
            // Dropped so that the destructor does not call inflateEnd on a stream that was never
            // set up.
            inflater_.reset();
            error = "cannot be read: out of memory";
            return false;
        }
    }
    return true;
}

bool FileLines::Fill(std::string& error)
{
    if (ended_) return false;
    // Drops the lines already handed out, so the window holds just the unfinished line and new
    // text. This moves the buffer's content and ends the life of earlier views.
    if (at_ > 0) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    const std::size_t before = buffer_.size();
    if (!inflater_) {
        buffer_.resize(before + ReadPiece);
        const std::size_t got = std::fread(buffer_.data() + before, 1, ReadPiece, file_);
        buffer_.resize(before + got);
        if (got == 0) ended_ = true;
    } else {
        Inflater& in = *inflater_;
        // One inflate call may take input, such as the gzip header, and give no text. Returning
        // then would look like the end of the file to Next, so it goes on until there is text or
        // the stream ends.
        while (buffer_.size() == before && !ended_) {
            if (in.stream.avail_in == 0 && !in.finished) {
                in.stream.next_in = in.input;
                in.stream.avail_in = static_cast<uInt>(std::fread(in.input, 1, ReadPiece, file_));
                if (in.stream.avail_in == 0) {
                    cutOff_ = true;
                    error = "cut off: its compressed text ends early";
                    ended_ = true;
                    return false;
                }
            }
            buffer_.resize(before + ReadPiece);
            in.stream.next_out = reinterpret_cast<Bytef*>(buffer_.data() + before);
            in.stream.avail_out = static_cast<uInt>(ReadPiece);
            const int status = inflate(&in.stream, Z_NO_FLUSH);
            buffer_.resize(before + ReadPiece - in.stream.avail_out);
            if (status == Z_STREAM_END) {
                // Whatever follows one gzip member is not a record's.
                unsigned char extra = 0;
                if (in.stream.avail_in != 0 || std::fread(&extra, 1, 1, file_) != 0) {
                    error = "damaged: bytes after its compressed text";
                    ended_ = true;
                    return false;
                }
                ended_ = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                error = "damaged: its compressed text cannot be read";
                ended_ = true;
                return false;
            }
        }
    }
    if (std::ferror(file_)) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    textBytes_ += buffer_.size() - before;
    // Counted after inflating, so a small compressed file cannot grow without limit in the reader.
    if (textBytes_ > MaxRecordTextBytes) {
        error = "larger than a record can be";
        return false;
    }
    return buffer_.size() > before;
}

bool FileLines::Next(std::string_view& line, std::string& error)
{
    for (;;) {
        const std::size_t end = buffer_.find('\n', at_);
        if (end != std::string::npos) {
            line = std::string_view(buffer_).substr(at_, end - at_);
            at_ = end + 1;
            return Hand(line, true, error);
        }
        // Stops a text without line ends from filling memory. Above MaxRecordLine + 2 the line is
        // still too long after Hand takes off a "\r", so Hand is certain to refuse it.
        if (buffer_.size() - at_ > MaxRecordLine + 2) {
            line = std::string_view(buffer_).substr(at_);
            return Hand(line, true, error);  // too long: said by Hand
        }
        if (!Fill(error)) {
            // An empty error here means a plain end of file, so `error` must come in empty: an old
            // reason would pass for a failure and hide the cut-off last line.
            if (!error.empty() || at_ >= buffer_.size()) return false;
            line = std::string_view(buffer_).substr(at_);
            at_ = buffer_.size();
            return Hand(line, false, error);
        }
    }
}
