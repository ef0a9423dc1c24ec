#pragma once
#include "common/textFile.h"

#include <QString>
#include <QStringList>

namespace quvo {

// An INI file ("MONITOR.INI", "PL_SQL.INI", "TNSNAMES.INI") read and written the way
// the original tool's files are: sections and keys without regard to case, the
// value everything after the first "=" with the blanks around it dropped on read.
// Lines that are not changed are written back byte for byte, unknown sections and
// keys stay, and the file keeps its encoding and line ends. Changes are kept in
// memory until save(), which replaces the file atomically.
class IniFile {
public:
    // OwnerOnly: the file holds secrets (even enciphered ones) and is written with mode
    // 0600 whatever the folder's mode, an existing file narrowed to it.
    enum class Access { Shared, OwnerOnly };

    explicit IniFile(const QString &path, Access access = Access::Shared);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // A value that is not a whole number gives the default, as the original's reader does.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // "0" is false, any other present value true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    bool isModified() const { return m_modified; }
    // Writes the file when something changed. Throws std::runtime_error on failure.
    void save();

private:
    struct Range {
        qsizetype header = -1;  // index of the "[section]" line
        qsizetype end = -1;     // one past the section's last line
    };
    Range findSection(const QString &section) const;
    qsizetype findKey(const Range &range, const QString &key) const;

    QString m_path;
    Access m_access;
    TextFileContent m_content;
    bool m_modified = false;
};

}  // namespace quvo
