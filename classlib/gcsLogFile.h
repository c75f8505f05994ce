// A text log file: entries appended at the end (optionally stamped with the date and the time),
// read back line by line. A failed write keeps its entry pending; it goes out in front of the next
// entry. Operations report success as a logical result and keep the system's error code of the last
// failing file operation (LastError).
#pragma once

#include <cstdint>
#include <string>

class GcsLogFile
{
  public:
    // fileName, end each Write entry with CR LF, stamp the date, stamp the time, append to an
    // existing file (FALSE: empty it), the most bytes one ReadLine reads.
    explicit GcsLogFile(const std::string& fileName = "Test.log", bool newLine = true, bool date = false,
                        bool time = false, bool append = true, std::uint32_t maxLine = 256);
    // The file stays open until Close (as a log that is never closed stays open until the process
    // ends); the destructor closes it so that the object does not leak its file.
    ~GcsLogFile();
    GcsLogFile(const GcsLogFile&) = delete;
    GcsLogFile& operator=(const GcsLogFile&) = delete;

    // Appends an entry (stamps, text, line end) and any pending text before it, at the end of the file.
    bool write(const std::string& text = {});
    // Appends the text and CR LF, without stamps, whatever the flags say.
    bool writeLine(const std::string& text = {});
    // The next line from the current position without its line end, at most MaxLine bytes.
    std::string readLine();
    void goTop();
    void goBottom();
    // Origin 0 from the start, 1 from the current position, 2 from the end. TRUE when the new
    // position is not at the end of the file.
    bool seek(std::int64_t offset, int origin = 1);
    // TRUE when the file is closed (also when it never opened).
    bool close();

    bool eof();
    const std::string& buffer() const { return _cBuffer; }
    // Lines from the current position to the end; leaves the position at the end.
    std::uint32_t lineCount();
    // Length in bytes; leaves the position at the end.
    std::uint64_t size();
    const std::string& fileName() const { return _cFileName; }
    bool isOpen() const { return _lOpen; }
    std::uint32_t lastError() const { return _nLastError; }

  private:
    // Writes the bytes at the end of the file; on a failure nothing of them stays in the file.
    bool appendBytes(const std::string& bytes);
    std::string readLineLimited(std::uint32_t limit);

    int _pFile = -1;
    std::string _cBuffer;
    bool _lNewLine = true;
    bool _lDate = false;
    bool _lTime = false;
    bool _lOpen = false;
    std::uint32_t _nLastError = 0;
    std::string _cFileName;
    std::uint32_t _nMaxLine = 256;
};
