#include "common/textFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <stdexcept>
#include <unistd.h>

namespace quvo {

namespace {

// Code points of the Windows-1250 bytes 0x80..0xFF. The five unassigned bytes map
// to the C1 controls of the same value so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kWindows1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeBom("\xFF\xFE", 2);

QString decodeWindows1250(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte < 0x80 ? QChar(byte) : QChar(kWindows1250High[byte - 0x80]));
    }
    return text;
}

QByteArray encodeWindows1250(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80) {
            bytes.append(static_cast<char>(code));
            continue;
        }
        char out = '?';
        for (size_t i = 0; i < kWindows1250High.size(); ++i) {
            if (kWindows1250High[i] == code) {
                out = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.append(out);
    }
    return bytes;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

TextEncoding detectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith(kUtf16LeBom))
        return TextEncoding::Utf16LE;
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1250;
}

QString decodeText(const QByteArray &bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(bytes.startsWith(kUtf8Bom) ? bytes.mid(3) : bytes);
    case TextEncoding::Utf16LE: {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(bytes.startsWith(kUtf16LeBom) ? bytes.mid(2) : bytes);
    }
    case TextEncoding::Windows1250:
        return decodeWindows1250(bytes);
    }
    return {};
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8Bom:
        return kUtf8Bom + text.toUtf8();
    case TextEncoding::Utf16LE: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return kUtf16LeBom + QByteArray(encoder.encode(text));
    }
    case TextEncoding::Windows1250:
        return encodeWindows1250(text);
    }
    return {};
}

// Each line is copied whole from the text, not built a character at a time.
TextFileContent splitLines(const QString &text)
{
    TextFileContent content;
    bool lineEndSeen = false;
    const QChar *const characters = text.constData();
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t ch = characters[i].unicode();
        if (ch != u'\r' && ch != u'\n')
            continue;
        const bool crlf = ch == u'\r' && i + 1 < size && characters[i + 1] == u'\n';
        if (!lineEndSeen) {
            content.lineEnd = (crlf || ch == u'\r') ? LineEnd::CrLf : LineEnd::Lf;
            lineEndSeen = true;
        }
        // An empty line stays a null string, as it always was.
        content.lines.append(i == lineStart ? QString() : QString(characters + lineStart, i - lineStart));
        if (crlf)
            ++i;
        lineStart = i + 1;
    }
    content.endsWithLineEnd = lineStart == size;
    if (lineStart < size)
        content.lines.append(QString(characters + lineStart, size - lineStart));
    return content;
}

QString joinLines(const TextFileContent &content)
{
    const QString separator =
        content.lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = content.lines.join(separator);
    if (content.endsWithLineEnd && !content.lines.isEmpty())
        text += separator;
    return text;
}

namespace {
// Opened and read to the end with plain system calls: QFile asks the file's kind and size
// besides, and a project's compile-all reads hundreds of small files, each system call a
// noticeable part of one.
QByteArray readAll(const QString &path)
{
    const auto fail = [&path](int error) {
        throw std::runtime_error("Cannot read file " + path.toStdString() + ": " + std::strerror(error));
    };
    int descriptor;
    do
        descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        fail(errno);
    const std::unique_ptr<int, void (*)(int *)> closer(&descriptor, [](int *open) { ::close(*open); });
    constexpr qsizetype kChunk = 16 * 1024;
    QByteArray bytes;
    for (;;) {
        const qsizetype size = bytes.size();
        bytes.resize(size + kChunk);
        const ssize_t got = ::read(descriptor, bytes.data() + size, kChunk);
        const int error = errno;
        bytes.resize(size + qMax<ssize_t>(got, 0));
        if (got == 0)
            return bytes;
        if (got < 0 && error != EINTR)
            fail(error);
    }
}
}  // namespace

TextFileContent readTextFile(const QString &path)
{
    const QByteArray bytes = readAll(path);
    const TextEncoding encoding = detectEncoding(bytes);
    TextFileContent content = splitLines(decodeText(bytes, encoding));
    content.encoding = encoding;
    return content;
}

namespace {
// Files read before they are taken: enough to cover a slow file, few enough that a run that
// stops early reads little for nothing.
constexpr int kFilesAhead = 16;
}  // namespace

TextFilesAhead::TextFilesAhead(const QStringList &paths)
    : m_paths(paths), m_files(size_t(paths.size())), m_reader([this] { readAhead(); })
{
}

TextFilesAhead::~TextFilesAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

void TextFilesAhead::readAhead()
{
    for (;;) {
        int index;
        {
            std::unique_lock lock(m_mutex);
            // Once the window of files ahead is full, the thread sleeps until half of it is
            // taken: one wake-up per several files, not one per file.
            if (m_readUpTo >= m_next + kFilesAhead) {
                m_readerWaits = true;
                m_changed.wait(lock, [this] { return m_ended || m_readUpTo < m_next + kFilesAhead / 2; });
                m_readerWaits = false;
            }
            m_readUpTo = qMax(m_readUpTo, m_next);
            if (m_ended || m_readUpTo >= int(m_files.size()))
                return;
            index = m_readUpTo;
            m_reading = index;
        }
        File file;
        try {
            file.content = readTextFile(m_paths.at(index));
        } catch (const std::runtime_error &error) {
            file.error = error.what();
        }
        file.read = true;
        {
            const std::lock_guard lock(m_mutex);
            m_files[size_t(index)] = std::move(file);
            m_reading = -1;
            m_readUpTo = index + 1;
        }
        m_changed.notify_all();
    }
}

TextFileContent TextFilesAhead::take(int index)
{
    File file;
    {
        std::unique_lock lock(m_mutex);
        m_next = index + 1;
        if (m_readerWaits && m_readUpTo < m_next + kFilesAhead / 2)
            m_changed.notify_all();
        if (m_files[size_t(index)].read || m_reading == index) {
            m_changed.wait(lock, [&] { return m_files[size_t(index)].read; });
            file = std::move(m_files[size_t(index)]);
            m_files[size_t(index)] = File();
        }
    }
    // Not come to yet (taken ahead of the thread): read here rather than wait for it.
    if (!file.read)
        return readTextFile(m_paths.at(index));
    if (!file.content)
        throw std::runtime_error(file.error);
    return std::move(*file.content);
}

TextFileContent readTextFile(const QString &path, TextEncoding encoding)
{
    TextFileContent content = splitLines(decodeText(readAll(path), encoding));
    content.encoding = encoding;
    return content;
}

namespace {

[[noreturn]] void failToWrite(const QString &path, int error)
{
    throw std::runtime_error("Cannot write file " + path.toStdString() + ": " + std::strerror(error));
}

// Written beside the file under a name of its own, then renamed over it, so that a reader
// finds the old file or the new one whole. The new file gets the old one's mode, or the mode
// a new file gets (created so, the process's umask applies).
void replaceWithoutSync(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            failToWrite(path, errno);
    }
    if (fd < 0)
        failToWrite(path, EEXIST);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        failToWrite(path, error);
    };
    struct stat old {};
    if (::stat(name.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        abandon(errno);
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t done = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            abandon(errno);
        written += done;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        failToWrite(path, error);
    }
    if (::rename(temporary.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        failToWrite(path, error);
    }
}

}  // namespace

void writeBytesAtomically(const QString &path, const QByteArray &bytes, DiskSync sync)
{
    if (sync == DiskSync::Skip) {
        replaceWithoutSync(path, bytes);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write file " + path.toStdString() + ": "
                                 + file.errorString().toStdString());
}

namespace {

[[noreturn]] void failToWrite(const QString &path, const QSaveFile &file)
{
    throw std::runtime_error("Cannot write file " + path.toStdString() + ": " + file.errorString().toStdString());
}

// UTF-8 line by line through a buffer of a few hundred kilobytes: a result file of a hundred
// thousand lines is never held whole as text and again as bytes. Lines are encoded straight
// to the buffer's end, which is only sized again when a line would not fit.
void writeUtf8Lines(const QString &path, const TextFileContent &content)
{
    constexpr qsizetype kBufferBytes = 256 * 1024;
    const QByteArray separator = content.lineEnd == LineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failToWrite(path, file);
    QByteArray buffer(kBufferBytes, Qt::Uninitialized);
    char *start = buffer.data();
    char *end = start;
    const auto flush = [&] {
        const qsizetype used = end - start;
        if (file.write(start, used) != used)
            failToWrite(path, file);
        end = start;
    };
    if (content.encoding == TextEncoding::Utf8Bom) {
        std::memcpy(end, kUtf8Bom.constData(), size_t(kUtf8Bom.size()));
        end += kUtf8Bom.size();
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype lineCount = content.lines.size();
    for (qsizetype line = 0; line < lineCount; ++line) {
        const QString &text = content.lines.at(line);
        const qsizetype needed = encoder.requiredSpace(text.size()) + separator.size();
        if (needed > buffer.size() - (end - start)) {
            flush();
            if (needed > buffer.size()) {
                buffer = QByteArray(needed, Qt::Uninitialized);
                start = end = buffer.data();
            }
        }
        end = encoder.appendToBuffer(end, text);
        if (line + 1 < lineCount || content.endsWithLineEnd) {
            std::memcpy(end, separator.constData(), size_t(separator.size()));
            end += separator.size();
        }
    }
    flush();
    if (!file.commit())
        failToWrite(path, file);
}

}  // namespace

void writeTextFile(const QString &path, const TextFileContent &content)
{
    if (content.encoding == TextEncoding::Utf8 || content.encoding == TextEncoding::Utf8Bom) {
        writeUtf8Lines(path, content);
        return;
    }
    writeBytesAtomically(path, encodeText(joinLines(content), content.encoding));
}

void appendUtf8Line(QByteArray &bytes, QStringView line, LineEnd lineEnd)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype used = bytes.size();
    bytes.resize(used + encoder.requiredSpace(line.size()) + 2);
    char *end = encoder.appendToBuffer(bytes.data() + used, line);
    if (lineEnd == LineEnd::CrLf)
        *end++ = '\r';
    *end++ = '\n';
    bytes.truncate(end - bytes.constData());
}

QString utf8LinesText(const QByteArray &bytes, LineEnd lineEnd)
{
    QString text = QString::fromUtf8(bytes);
    const QString end = lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    if (text.endsWith(end))
        text.chop(end.size());
    if (lineEnd == LineEnd::CrLf)
        text.replace(end, QStringLiteral("\n"));
    return text;
}

void restrictToOwner(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void prepareOwnerOnlyFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST)
        throw std::runtime_error("Cannot create " + path.toStdString() + ": " + std::strerror(errno));
    restrictToOwner(path);
}

}  // namespace quvo
