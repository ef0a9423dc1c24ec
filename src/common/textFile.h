#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quvo {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Windows1250 };
enum class LineEnd { CrLf, Lf };

// A text file's lines together with the form they were stored in, so that a
// rewrite keeps the file's encoding and line ends.
struct TextFileContent {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnd lineEnd = LineEnd::CrLf;
    bool endsWithLineEnd = true;
};

// Decodes bytes: a byte-order mark decides; otherwise valid UTF-8 is UTF-8 and
// anything else is the Windows-1250 code page the original files were written in.
TextEncoding detectEncoding(const QByteArray &bytes);
QString decodeText(const QByteArray &bytes, TextEncoding encoding);
QByteArray encodeText(const QString &text, TextEncoding encoding);

// Splits text into lines on CR LF, LF or a lone CR; records the first line end seen.
TextFileContent splitLines(const QString &text);
QString joinLines(const TextFileContent &content);

// Reads a whole text file; throws std::runtime_error with the file's name when it
// cannot be read.
TextFileContent readTextFile(const QString &path);
// As above, with the encoding given instead of detected.
TextFileContent readTextFile(const QString &path, TextEncoding encoding);

// Reads text files in the order given on a thread of its own, a few ahead of the one taken, so
// that a run over many files (a project's compile-all) finds each one read when it comes to it
// instead of waiting for the disk between files. Ends the reading when destroyed.
class TextFilesAhead {
public:
    explicit TextFilesAhead(const QStringList &paths);
    ~TextFilesAhead();
    TextFilesAhead(const TextFilesAhead &) = delete;
    TextFilesAhead &operator=(const TextFilesAhead &) = delete;

    // The file of paths[index] as readTextFile(path) gives it, or its error thrown. Indexes are
    // taken in increasing order, each once; those passed over are dropped unread.
    TextFileContent take(int index);

private:
    struct File {
        std::optional<TextFileContent> content;
        std::string error;
        bool read = false;
    };
    void readAhead();

    const QStringList m_paths;
    std::vector<File> m_files;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_next = 0;       // the index after the one taken last
    int m_readUpTo = 0;   // the next index the thread reads
    int m_reading = -1;   // the index the thread is reading, if any
    bool m_readerWaits = false;
    bool m_ended = false;
    std::thread m_reader;
};

// Writes all lines atomically (a temporary file renamed over the old one), so a
// crash never leaves half a file. Throws std::runtime_error on failure.
void writeTextFile(const QString &path, const TextFileContent &content);
// Whether an atomic write waits until the disk holds the new file before it takes the old
// one's place. A file that every run writes anew (a run's result file) need not: a crash of
// the machine costs the run again, and the wait was much of the time spent writing it.
enum class DiskSync { Wait, Skip };
void writeBytesAtomically(const QString &path, const QByteArray &bytes, DiskSync sync = DiskSync::Wait);

// Adds `line` in UTF-8 and a line end to `bytes`: a file's text built as its lines come, which
// writeBytesAtomically then writes as writeTextFile would have written the lines.
void appendUtf8Line(QByteArray &bytes, QStringView line, LineEnd lineEnd);
// The text of such bytes as the lines joined by "\n" (the last line end dropped).
QString utf8LinesText(const QByteArray &bytes, LineEnd lineEnd);

// Gives a file owner-only access (0600).
void restrictToOwner(const QString &path);
// Creates `path` empty with mode 0600 when it does not exist, else restricts it to
// the owner, so that a rewrite (which keeps the mode) never exposes it.
void prepareOwnerOnlyFile(const QString &path);

}  // namespace quvo
