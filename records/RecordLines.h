#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// The lines of a record, one at a time, so that a record is read without
// holding it whole: from a text in memory, or from a file as written
// (plain, or compressed with gzip as the tool writes them now).
class RecordLines {
public:
    virtual ~RecordLines() = default;
    // The next line without its line end ("\r\n" too: a copy that went
    // through a Windows editor). False at the end, or with `error` set for
    // a line too long or one cut off without its line end.
    virtual bool Next(std::string_view& line, std::string& error) = 0;
    // The number of the line Next gave last, from 1.
    std::size_t Number() const { return number_; }
    // The text ended early: its last line without its line end, or its
    // compressed text without its own end.
    bool CutOff() const { return cutOff_; }

protected:
    // Checks and counts `line`, just cut from its source.
    bool Hand(std::string_view& line, bool ended, std::string& error);

    bool cutOff_ = false;

private:
    std::size_t number_ = 0;
};

class TextLines : public RecordLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line, std::string& error) override;

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

class FileLines : public RecordLines {
public:
    FileLines();
    ~FileLines() override;
    // Opens the file at `path` (UTF-8); false with a reason in `error`.
    bool Open(const std::string& path, std::string& error);
    // Reads from `file`, which it then owns (closed at the end).
    bool Attach(std::FILE* file, std::string& error);
    bool Next(std::string_view& line, std::string& error) override;

private:
    // Reads on into buffer_; false at the end of the file or on an error.
    bool Fill(std::string& error);

    std::FILE* file_ = nullptr;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;  // null for a plain file
    std::string buffer_;
    std::size_t at_ = 0;
    std::size_t textBytes_ = 0;  // all the text handed out so far
    bool ended_ = false;
};
