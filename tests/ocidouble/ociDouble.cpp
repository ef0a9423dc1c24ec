// The test double of the Oracle client library: the client functions the driver calls, with
// the reference's signatures, return codes and buffer rules, answered by localdb instances.
#include "ociDouble.h"

#include "oracle/oci/ociFormats.h"
#include "localdb/types/number.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <set>

#define OCI_EXPORT extern "C" __attribute__((visibility("default")))

namespace ocidouble {

namespace {

// Instances opened by this library, counted by the servers attached to them, so the last
// detach closes the files.
std::mutex instancesLock;
std::map<std::string, std::pair<std::shared_ptr<localdb::Instance>, int>> openInstances;
std::atomic<bool> serversDown{false};

// The descriptors the application allocated and not yet freed: a buffer said to hold one must
// be one, as the real client would crash on anything else.
std::mutex descriptorsLock;
std::set<const void *> liveDescriptors;

// Result columns a test asked to be served as a kind localdb does not have, by name.
std::mutex servedLock;
std::map<std::string, ServedKind> servedColumns;

// What the next logon warns of (ORA-28002), as a server does for a password about to expire.
std::string logonWarning;

// The database character set a test gave the servers; empty: AL32UTF8, which holds every
// character.
std::string databaseCharacterSet;
// The zone of the last TIMESTAMP WITH TIME ZONE bound ("" for one bound without), and the call
// timeout the last service context was given.
std::string lastBoundZone = "(none)";
std::atomic<ub4> callTimeout{0};
// Instances of the object cache the application has not freed.
std::atomic<int> liveObjects{0};

std::atomic<int> openTemporaryLobs{0};
// Calls on a statement or temporary LOB of a session that has ended: the real client works on
// freed server state then.
std::atomic<int> callsAfterSessionEnd{0};

std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

sword fail(OCIError *error, sb4 code, const std::string &message)
{
    auto *record = reinterpret_cast<ErrorRecord *>(error);
    if (record) {
        record->code = code;
        record->message = message;
    }
    return oci::Error;
}

sword fail(OCIError *error, const localdb::Error &failure)
{
    return fail(error, failure.code(), failure.message());
}

sword failOra(OCIError *error, sb4 code, const std::string &text)
{
    return fail(error, code, localdb::oraPrefixed(code, text));
}

void clearError(OCIError *error)
{
    if (auto *record = reinterpret_cast<ErrorRecord *>(error)) {
        record->code = 0;
        record->message.clear();
    }
}

// Text on its way into the database character set: what a single-byte set lacks becomes its
// replacement character ("OCI Programmer's Guide, OCI Character Set Conversion Functions":
// "Replacement characters are used if a character has no mapping"). A bind whose
// OCI_ATTR_CHARSET_FORM is SQLCS_NCHAR goes to the national set, AL32UTF8 here, which keeps
// everything ("Programming with Unicode" of Oracle's globalization guide).
std::string inCharacterSet(const std::string &text, ub1 form)
{
    if (form == oci::SqlcsNchar || databaseCharacterSet.empty() || databaseCharacterSet == "AL32UTF8")
        return text;
    std::string converted;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Latin-1 is U+0000 to U+00FF: one byte, or two led by 0xC2 or 0xC3.
        const bool latin1 = length == 1 || (length == 2 && lead <= 0xC3);
        converted += latin1 ? text.substr(i, length) : std::string("\xC2\xBF");  // ¿
        i += length;
    }
    return converted;
}

// The length of UTF-8 text in the units an AL32UTF8 database counts a CLOB in: UCS-2 code
// units, two for a character beyond the BMP ("LOB Storage" of Oracle's SecureFiles and large
// objects guide: a varying-width CLOB is stored in UCS-2).
oraub8 ucs2Units(const std::string &text, size_t begin, size_t end)
{
    oraub8 units = 0;
    for (size_t i = begin; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The byte position after `units` UCS-2 units from the start; a character is never split.
size_t ucs2Position(const std::string &text, oraub8 units)
{
    size_t position = 0;
    for (oraub8 seen = 0; position < text.size() && seen < units;) {
        const auto lead = static_cast<unsigned char>(text[position]);
        seen += lead >= 0xF0 ? 2 : 1;
        position += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return std::min(position, text.size());
}

// Runs a call into localdb, turning its errors into the error handle's record.
template <typename Call>
sword guarded(OCIError *error, Call &&call)
{
    try {
        clearError(error);
        return call();
    } catch (const localdb::Error &failure) {
        return fail(error, failure);
    } catch (const std::exception &failure) {
        return failOra(error, 600, std::string("internal error code, arguments: [") + failure.what() + "]");
    }
}

// The service a connect string names: SERVICE_NAME= or SID= of a descriptor, or the part after
// the slash of host[:port]/service.
std::string serviceOf(const std::string &connect)
{
    const std::string text = upper(connect);
    for (const char *key : {"SERVICE_NAME=", "SID="}) {
        const size_t at = text.find(key);
        if (at != std::string::npos) {
            const size_t start = at + std::strlen(key);
            return text.substr(start, text.find(')', start) - start);
        }
    }
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string instanceFolderOf(const std::string &service)
{
    const char *root = std::getenv("QUVO_OCI_DOUBLE_ROOT");
    return root ? std::string(root) + "/" + service : std::string();
}

void releaseInstance(const std::shared_ptr<localdb::Instance> &instance)
{
    std::lock_guard<std::mutex> guard(instancesLock);
    for (auto entry = openInstances.begin(); entry != openInstances.end(); ++entry) {
        if (entry->second.first != instance)
            continue;
        if (--entry->second.second == 0) {
            entry->second.first->close();
            openInstances.erase(entry);
        }
        return;
    }
}

// Byte offset of a 1-based line and column (in characters) within UTF-8 text.
ub2 offsetOf(const std::string &text, int line, int column)
{
    size_t offset = 0;
    for (int current = 1; current < line && offset < text.size(); ++offset) {
        if (text[offset] == '\n')
            ++current;
    }
    for (int characters = 1; characters < column && offset < text.size(); ++characters) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return ub2(offset);
}

localdb::Session *databaseOf(ServiceContext *service)
{
    return service && service->session ? service->session->database.get() : nullptr;
}

// After the servers went down, every call that would reach one ends as a lost connection does.
bool lostConnection(OCIError *error)
{
    if (!serversDown)
        return false;
    failOra(error, 3113, "end-of-file on communication channel");
    return true;
}

template <typename T>
T *descriptorAt(const void *pointer, ub4 type)
{
    std::lock_guard<std::mutex> guard(descriptorsLock);
    if (!pointer || !liveDescriptors.count(pointer))
        return nullptr;
    auto *handle = static_cast<Handle *>(const_cast<void *>(pointer));
    return handle->type == type ? static_cast<T *>(handle) : nullptr;
}

Lob *lobAt(const void *pointer)
{
    Lob *lob = descriptorAt<Lob>(pointer, oci::DtypeLob);
    if (!lob)
        localdb::raiseOwnText(22275, "invalid LOB locator specified");
    return lob;
}

// The descriptor kind a date-time external type is defined with.
ub4 descriptorTypeOf(ub2 externalType)
{
    switch (externalType) {
    case oci::SqltTimestampTz: return oci::DtypeTimestampTz;
    case oci::SqltTimestampLtz: return oci::DtypeTimestampLtz;
    case oci::SqltIntervalDs: return oci::DtypeIntervalDs;
    default: return oci::DtypeTimestamp;
    }
}

ub2 statementType(const std::string &sql)
{
    size_t start = sql.find_first_not_of(" \t\r\n(");
    const std::string word = upper(sql.substr(start == std::string::npos ? 0 : start, 8));
    static const std::pair<const char *, ub2> kinds[] = {
        {"SELECT", oci::StmtSelect}, {"WITH", oci::StmtSelect},   {"UPDATE", oci::StmtUpdate},
        {"DELETE", oci::StmtDelete}, {"INSERT", oci::StmtInsert}, {"CREATE", oci::StmtCreate},
        {"DROP", oci::StmtDrop},     {"ALTER", oci::StmtAlter},   {"BEGIN", oci::StmtBegin},
        {"DECLARE", oci::StmtDeclare}, {"CALL", oci::StmtCall},   {"MERGE", oci::StmtMerge}};
    for (const auto &[keyword, type] : kinds) {
        if (word.rfind(keyword, 0) == 0)
            return type;
    }
    return 0;
}

// A describe gives the external codes: "SQLT_TIMESTAMP 187, SQLT_TIMESTAMP_TZ 188,
// SQLT_INTERVAL_DS 190, SQLT_TIMESTAMP_LTZ 232" (the reference's table of external data
// types), never the storage codes 180-183 and 231 that DUMP shows.
ub2 describedType(const localdb::ColumnInfo &column)
{
    using localdb::OraType;
    switch (column.type) {
    case OraType::Char: return oci::SqltAfc;
    case OraType::Number: return oci::SqltNum;
    case OraType::Date: return oci::SqltDat;
    case OraType::Timestamp: return oci::SqltTimestamp;
    case OraType::IntervalDS: return oci::SqltIntervalDs;
    case OraType::Long: return oci::SqltLng;
    case OraType::Clob: return oci::SqltClob;
    case OraType::Blob: return oci::SqltBlob;
    case OraType::Raw: return oci::SqltBin;
    case OraType::LongRaw: return oci::SqltLbi;
    case OraType::RowId: return oci::SqltRdd;
    case OraType::Boolean: return oci::SqltBoolean;
    case OraType::RefCursor: return oci::SqltRset;
    default: return oci::SqltChr;
    }
}

// A server may describe a column narrower than the values it then sends (a view over a
// database link, a character-set conversion); QUVO_OCI_DOUBLE_DESCRIBED_SIZE caps what the
// double describes, so that a test can make it happen.
ub2 describedSize(int size)
{
    const char *cap = std::getenv("QUVO_OCI_DOUBLE_DESCRIBED_SIZE");
    return ub2(cap ? std::min(size, std::atoi(cap)) : size);
}

// The kind a result column is served as: what a test asked for, else what localdb has. An
// NVARCHAR2 comes in the national character set form.
ServedKind kindOf(const localdb::ColumnInfo &column)
{
    ServedKind kind;
    {
        std::lock_guard<std::mutex> guard(servedLock);
        const auto served = servedColumns.find(upper(column.name));
        if (served != servedColumns.end())
            kind = served->second;
    }
    if (!kind.externalType)
        kind.externalType = describedType(column);
    if (column.type == localdb::OraType::NVarchar2)
        kind.charsetForm = oci::SqlcsNchar;
    return kind;
}

std::vector<ServedKind> kindsOf(const std::vector<localdb::ColumnInfo> &columns)
{
    std::vector<ServedKind> kinds;
    for (const localdb::ColumnInfo &column : columns)
        kinds.push_back(kindOf(column));
    return kinds;
}

ub2 dataSizeOf(const localdb::ColumnInfo &column, const ServedKind &kind)
{
    switch (kind.externalType) {
    case oci::SqltNum: return 22;
    case oci::SqltDat: return 7;
    case oci::SqltTimestamp:
    case oci::SqltTimestampLtz:
    case oci::SqltIntervalDs: return 11;
    case oci::SqltTimestampTz: return 13;
    default: return describedSize(column.size);
    }
}

// A TIMESTAMP WITH TIME ZONE as text in the default NLS_TIMESTAMP_TZ_FORMAT,
// 'DD-MON-RR HH.MI.SSXFF AM TZR': the region name makes it long.
std::string timestampTzText(const localdb::DateTime &d, const std::string &zone)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%s-%02d %02d.%02d.%02d.%06d %s ", d.day, months[(d.month + 11) % 12],
                  d.year % 100, hour12, d.minute, d.second, d.nanosecond / 1000, d.hour < 12 ? "AM" : "PM");
    return text + upper(zone);
}

std::string intervalText(int64_t nanoseconds)
{
    const char sign = nanoseconds < 0 ? '-' : '+';
    const uint64_t total = nanoseconds < 0 ? uint64_t(-nanoseconds) : uint64_t(nanoseconds);
    const uint64_t seconds = total / 1000000000;
    char text[64];
    std::snprintf(text, sizeof text, "%c%09llu %02llu:%02llu:%02llu.%06llu", sign,
                  (unsigned long long)(seconds / 86400), (unsigned long long)(seconds / 3600 % 24),
                  (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60),
                  (unsigned long long)(total / 1000 % 1000000));
    return text;
}

// The characters a value shows when fetched into a character buffer.
std::string textOf(const localdb::Value &value)
{
    switch (value.type()) {
    case localdb::OraType::Number: {
        unsigned char buffer[oci::numberBufferSize];
        const localdb::Number &number = value.asNumber();
        number.isInteger ? oci::encodeInteger(number.integer, buffer)
                         : (void)oci::encodeNumber(localdb::numberToText(number), buffer);
        return oci::decodeNumber(buffer)->text;
    }
    case localdb::OraType::IntervalDS: return intervalText(value.asInterval().nanoseconds);
    case localdb::OraType::Boolean: return value.asBool() ? "TRUE" : "FALSE";
    case localdb::OraType::Date:
    case localdb::OraType::Timestamp: {
        const localdb::DateTime &d = value.asDateTime();
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                      d.minute, d.second);
        return text;
    }
    default: return value.asText();
    }
}

void encodeNumberOf(const localdb::Value &value, unsigned char *target)
{
    if (value.type() == localdb::OraType::Number) {
        const localdb::Number &number = value.asNumber();
        number.isInteger ? oci::encodeInteger(number.integer, target)
                         : (void)oci::encodeNumber(localdb::numberToText(number), target);
        return;
    }
    if (!oci::encodeNumber(textOf(value), target))
        localdb::raise(1722);
}

localdb::DateTime dateTimeOf(const localdb::Value &value)
{
    if (!value.isDateLike())
        localdb::raise(932, {"DATE", localdb::typeName(value.type())});
    return value.asDateTime();
}

// Writes one value into a client buffer of `size` bytes as the external type asks. Returns
// false when a character or binary value had to be cut to the buffer (ORA-01406 on the row).
bool writeValue(const localdb::Value &value, ub2 type, void *target, sb8 size, sb2 *indicator, ub4 *length,
                ub2 *code, const ServedKind *kind = nullptr, SessionHandle *session = nullptr)
{
    // An object, REF, collection or BFILE converts to nothing but itself (ORA-00932).
    if (kind && (kind->externalType == oci::SqltNty || kind->externalType == oci::SqltRef)
        && type != kind->externalType)
        localdb::raise(932, {"CHAR", "ADT"});
    if (kind && kind->externalType == oci::SqltBfile && type != oci::SqltBfile)
        localdb::raise(932, {"CHAR", "FILE"});
    if (value.isNull()) {
        if (!indicator)
            localdb::raise(1405);
        *indicator = -1;
        if (code)
            *code = 1405;
        if (length)
            *length = 0;
        return true;
    }
    if (indicator)
        *indicator = 0;
    if (code)
        *code = 0;
    auto *bytes = static_cast<unsigned char *>(target);
    switch (type) {
    case oci::SqltVnu:
    case oci::SqltNum:
        encodeNumberOf(value, bytes);
        if (type == oci::SqltNum)
            std::memmove(bytes, bytes + 1, bytes[0]);
        if (length)
            *length = oci::numberBufferSize;
        return true;
    case oci::SqltInt:
        if (value.type() == localdb::OraType::Boolean) {
            *static_cast<sb4 *>(target) = value.asBool() ? 1 : 0;
        } else {
            const localdb::Number number = value.asNumber();
            const int64_t whole = number.isInteger ? number.integer : int64_t(number.real);
            size == 8 ? void(*static_cast<int64_t *>(target) = whole) : void(*static_cast<sb4 *>(target) = sb4(whole));
        }
        return true;
    case oci::SqltBoolean: *static_cast<sb4 *>(target) = value.asBool() ? 1 : 0; return true;
    case oci::SqltBdouble: *static_cast<double *>(target) = value.asNumber().toDouble(); return true;
    case oci::SqltDat: {
        const localdb::DateTime d = dateTimeOf(value);
        oci::encodeDate({d.year, d.month, d.day, d.hour, d.minute, d.second}, bytes);
        if (length)
            *length = oci::dateSize;
        return true;
    }
    case oci::SqltTimestamp:
    case oci::SqltTimestampTz:
    case oci::SqltTimestampLtz: {
        // The define's descriptor must be of the external type's own kind.
        auto *descriptor = descriptorAt<DateTime>(*static_cast<void **>(target), descriptorTypeOf(type));
        if (!descriptor)
            localdb::raiseOwnText(1891, "Datetime/Interval internal error");
        descriptor->value = dateTimeOf(value);
        descriptor->zoneMinutes = kind && type == oci::SqltTimestampTz ? kind->zoneMinutes : 0;
        descriptor->zone = kind && type == oci::SqltTimestampTz ? kind->zone : std::string();
        return true;
    }
    case oci::SqltIntervalDs: {
        auto *descriptor = descriptorAt<Interval>(*static_cast<void **>(target), oci::DtypeIntervalDs);
        if (!descriptor || value.type() != localdb::OraType::IntervalDS)
            localdb::raiseOwnText(1891, "Datetime/Interval internal error");
        descriptor->value = value.asInterval();
        return true;
    }
    case oci::SqltBfile:
    case oci::SqltCfile: {
        // A BFILE is defined into a file locator (OCI_DTYPE_FILE), "OCI Programmer's Guide,
        // LOB and BFILE Operations".
        Lob *file = descriptorAt<Lob>(*static_cast<void **>(target), oci::DtypeFile);
        if (!file)
            localdb::raiseOwnText(22275, "invalid LOB locator specified");
        file->value = value;
        return true;
    }
    case oci::SqltClob:
    case oci::SqltBlob: {
        Lob *lob = lobAt(*static_cast<void **>(target));
        lob->value = value;
        if (!kind)
            return true;  // a bind's own locator, written back
        lob->form = kind->charsetForm;
        // A function's LOB result is a temporary LOB of the session until the client frees
        // it; what the locator held before stays allocated on the server.
        lob->temporary = kind->temporaryLob && session;
        lob->session = lob->temporary ? session : nullptr;
        if (lob->temporary) {
            ++session->temporaryLobs;
            ++openTemporaryLobs;
        }
        return true;
    }
    default: {
        const std::string text = (value.type() == localdb::OraType::Raw || value.type() == localdb::OraType::Blob
                                  || value.type() == localdb::OraType::LongRaw)
            ? value.asText()
            : kind && kind->externalType == oci::SqltTimestampTz ? timestampTzText(dateTimeOf(value), kind->zone)
                                                                 : textOf(value);
        const bool terminated = type == oci::SqltStr;
        const size_t room = size_t(size) - (terminated ? 1 : 0);
        const size_t copied = std::min(room, text.size());
        std::memcpy(target, text.data(), copied);
        if (terminated)
            bytes[copied] = 0;
        if (length)
            *length = ub4(copied);
        if (copied == text.size())
            return true;
        // Cut: the indicator keeps the whole length (or -2 when it does not fit), the
        // column's return code says ORA-01406.
        if (indicator)
            *indicator = text.size() > 32767 ? sb2(-2) : sb2(text.size());
        if (code)
            *code = oci::ErrValueTruncated;
        return false;
    }
    }
}

localdb::OraType localTypeOf(ub2 type)
{
    switch (type) {
    case oci::SqltVnu:
    case oci::SqltNum:
    case oci::SqltInt:
    case oci::SqltBdouble: return localdb::OraType::Number;
    case oci::SqltDat: return localdb::OraType::Date;
    case oci::SqltTimestamp: return localdb::OraType::Timestamp;
    case oci::SqltClob: return localdb::OraType::Clob;
    case oci::SqltBlob: return localdb::OraType::Blob;
    case oci::SqltBin: return localdb::OraType::Raw;
    case oci::SqltLbi: return localdb::OraType::LongRaw;
    case oci::SqltLng: return localdb::OraType::Long;
    case oci::SqltBoolean: return localdb::OraType::Boolean;
    case oci::SqltRset: return localdb::OraType::RefCursor;
    default: return localdb::OraType::Varchar2;
    }
}

localdb::Value readBindValue(const Bind &bind, const void *value, const sb2 *indicator, size_t length);

// The value a bind buffer holds, as localdb takes it; a dynamic bind's IN callback hands the
// buffer over.
localdb::Value readBind(const Bind &bind)
{
    if (bind.mode != oci::DataAtExec)
        return readBindValue(bind, bind.value, bind.indicator, bind.length ? *bind.length : size_t(bind.size));
    void *value = nullptr;
    ub4 length = 0;
    ub1 piece = oci::OnePiece;
    void *indicator = nullptr;
    if (!bind.in || bind.in(bind.inContext, reinterpret_cast<OCIBind *>(const_cast<Bind *>(&bind)), 0, 0, &value,
                            &length, &piece, &indicator) != oci::Continue)
        localdb::raiseOwnText(24369, "required callbacks not registered for one or more of the bind handles");
    return readBindValue(bind, value, static_cast<const sb2 *>(indicator), length);
}

localdb::Value readBindValue(const Bind &bind, const void *value, const sb2 *indicator, size_t length)
{
    const localdb::OraType type = localTypeOf(bind.type);
    if (bind.type == oci::SqltRset)
        return localdb::Value::null(localdb::OraType::RefCursor);
    if ((indicator && *indicator == -1) || !value)
        return localdb::Value::null(type);
    const auto *bytes = static_cast<const unsigned char *>(value);
    switch (bind.type) {
    case oci::SqltVnu: {
        const auto number = oci::decodeNumber(bytes);
        if (!number)
            localdb::raise(1722);
        return number->isInteger ? localdb::Value::integer(number->integer)
                                 : localdb::Value::number(localdb::textToNumber(number->text));
    }
    case oci::SqltInt:
        return localdb::Value::integer(bind.size == 8 ? *static_cast<const int64_t *>(value)
                                                      : *static_cast<const sb4 *>(value));
    case oci::SqltBdouble: return localdb::Value::real(*static_cast<const double *>(value));
    case oci::SqltBoolean: return localdb::Value::boolean(*static_cast<const sb4 *>(value) != 0);
    case oci::SqltDat: {
        const oci::DateFields d = oci::decodeDate(bytes);
        return localdb::Value::date({d.year, d.month, d.day, d.hour, d.minute, d.second, 0});
    }
    case oci::SqltTimestamp:
    case oci::SqltTimestampTz: {
        const auto *descriptor = descriptorAt<DateTime>(*static_cast<void *const *>(value),
                                                        descriptorTypeOf(bind.type));
        if (!descriptor)
            localdb::raiseOwnText(1891, "Datetime/Interval internal error");
        // localdb has no zones: the wall clock goes in, the zone is noted for the test to see.
        lastBoundZone = bind.type == oci::SqltTimestampTz ? descriptor->zone : std::string();
        return localdb::Value::timestamp(descriptor->value);
    }
    case oci::SqltClob:
    case oci::SqltBlob: {
        const Lob *lob = lobAt(*static_cast<void *const *>(value));
        return lob->value.isNull() ? localdb::Value::null(type)
                                   : (type == localdb::OraType::Clob ? localdb::Value::text(lob->value.asText(), type)
                                                                    : localdb::Value::bytes(lob->value.asText(), type));
    }
    case oci::SqltBin:
    case oci::SqltLbi: return localdb::Value::bytes(std::string(static_cast<const char *>(value), length), type);
    case oci::SqltStr:
        return localdb::Value::text(inCharacterSet(std::string(static_cast<const char *>(value)), bind.form), type);
    default:
        return localdb::Value::text(inCharacterSet(std::string(static_cast<const char *>(value), length), bind.form),
                                    type);
    }
}

void setServedForm(const Bind &bind, void *locator);

// A RETURNING INTO of a dynamic bind: the OUT callback gives a place for each returned row;
// with none it is still called once, the count saying zero.
void writeReturnedRows(Bind &bind, const std::vector<localdb::Value> &values)
{
    bind.rowsReturned = ub4(values.size());
    for (ub4 index = 0; index < std::max<ub4>(bind.rowsReturned, 1); ++index) {
        void *target = nullptr;
        ub4 *length = nullptr;
        ub1 piece = oci::OnePiece;
        void *indicator = nullptr;
        ub2 *code = nullptr;
        if (!bind.out || bind.out(bind.outContext, reinterpret_cast<OCIBind *>(&bind), 0, index, &target, &length,
                                  &piece, &indicator, &code) != oci::Continue)
            localdb::raiseOwnText(24369, "required callbacks not registered for one or more of the bind handles");
        if (index >= bind.rowsReturned)
            return;
        const sb8 room = length && *length > 0 ? sb8(*length) : bind.size;
        // For a descriptor the callback hands over the descriptor itself, unlike an ordinary
        // bind's address of one: Oracle's RETURNING-LOB demo (cdemodr2.c, cbf_get_data) sets
        // "*bufpp = (dvoid *) p2[iter][index];", a locator.
        const bool descriptor = bind.type == oci::SqltClob || bind.type == oci::SqltBlob
            || bind.type == oci::SqltTimestamp || bind.type == oci::SqltTimestampTz
            || bind.type == oci::SqltTimestampLtz || bind.type == oci::SqltIntervalDs;
        void *place = descriptor ? static_cast<void *>(&target) : target;
        if (!writeValue(values[index], bind.type, place, room, static_cast<sb2 *>(indicator), length, code))
            localdb::raiseOwnText(oci::ErrValueTruncated, "fetched column value was truncated");
        if (!values[index].isNull())
            setServedForm(bind, target);
    }
}

// A REF CURSOR into the statement handle the application allocated for it: executed, ready
// to be described and fetched.
void writeCursor(const Statement &parent, const localdb::Value &value, Statement *target, sb2 *indicator)
{
    const bool open = !value.isNull() && value.asCursor();
    if (indicator)
        *indicator = open ? sb2(0) : sb2(-1);
    if (!open)
        return;
    if (!target || static_cast<Handle *>(target)->type != oci::HtypeStmt)
        localdb::raise(1001);
    target->service = parent.service;
    target->cursor = value.asCursor();
    target->columns = value.asCursor()->columns();
    target->kinds = kindsOf(target->columns);
    target->finished = false;
    target->rowCount = 0;
}

// The form of an OUT value's LOB locator: an NCLOB's is SQLCS_NCHAR ("OCI Programmer's
// Guide, OCILobCharSetForm"), served so by the bind's name.
void setServedForm(const Bind &bind, void *locator)
{
    if (bind.type != oci::SqltClob)
        return;
    std::lock_guard<std::mutex> guard(servedLock);
    const auto served = servedColumns.find(bind.name);
    if (served != servedColumns.end())
        lobAt(locator)->form = served->second.charsetForm;
}

void writeBindBack(Statement &statement, Bind &bind, const localdb::Value &value)
{
    if (bind.type == oci::SqltRset) {
        writeCursor(statement, value, *static_cast<Statement **>(bind.value), bind.indicator);
        return;
    }
    writeValue(value, bind.type, bind.value, bind.size, bind.indicator, bind.length, bind.code);
    if (!value.isNull())
        setServedForm(bind, *static_cast<void **>(bind.value));
}

// An object, collection or REF into the instance of row `index`: the client allocates it in
// its object cache when the application's pointer is NULL, and fills it in place otherwise
// ("OCI Programmer's Guide, OCIDefineObject": pgvpp, indpp).
void writeObject(const localdb::Value &value, Define &define, ub4 index)
{
    void *&instance = define.instances[index];
    if (!instance) {
        instance = new ObjectInstance;
        ++liveObjects;
    }
    auto *object = static_cast<ObjectInstance *>(instance);
    object->indicator = value.isNull() ? sb2(-1) : sb2(0);
    if (define.instanceIndicators)
        define.instanceIndicators[index] = &object->indicator;
    else if (define.indicator)
        define.indicator[index] = object->indicator;
}

// Fills row `index` of every define; false when a value was cut.
bool writeRow(Statement &statement, const std::vector<localdb::Value> &row, ub4 index)
{
    bool whole = true;
    for (const auto &define : statement.defines) {
        if (define->mode == oci::DynamicFetch || define->position == 0 || define->position > row.size())
            continue;
        char *target = static_cast<char *>(define->value) + size_t(index) * size_t(define->size);
        if (define->objectDefined) {
            writeObject(row[define->position - 1], *define, index);
            continue;
        }
        if (define->type == oci::SqltRset) {
            // A nested cursor: each row's own statement handle in the array.
            writeCursor(statement, row[define->position - 1], *reinterpret_cast<Statement **>(target),
                        define->indicator ? define->indicator + index : nullptr);
            continue;
        }
        whole &= writeValue(row[define->position - 1], define->type, target, define->size,
                            define->indicator ? define->indicator + index : nullptr,
                            define->length ? define->length + index : nullptr,
                            define->code ? define->code + index : nullptr,
                            define->position <= statement.kinds.size() ? &statement.kinds[define->position - 1]
                                                                       : nullptr,
                            statement.service ? statement.service->session : nullptr);
    }
    return whole;
}

Define *piecewiseDefine(Statement &statement)
{
    for (const auto &define : statement.defines) {
        if (define->mode == oci::DynamicFetch)
            return define.get();
    }
    return nullptr;
}

// Hands the next piece of the pending LONG to the buffer the application set; NEED_DATA
// while more remains.
sword continuePieces(Statement &statement)
{
    Define &define = *statement.pieceDefine;
    const localdb::Value &value = statement.row[define.position - 1];
    if (define.pieceCode)
        *define.pieceCode = value.isNull() ? 1405 : 0;
    if (value.isNull()) {
        if (define.pieceIndicator)
            *define.pieceIndicator = -1;
        if (define.pieceLength)
            *define.pieceLength = 0;
    } else {
        const std::string &text = value.asText();
        const size_t room = define.pieceLength ? *define.pieceLength : 0;
        const size_t copied = std::min(room, text.size() - statement.pieceOffset);
        std::memcpy(define.pieceBuffer, text.data() + statement.pieceOffset, copied);
        statement.pieceOffset += copied;
        *define.pieceLength = ub4(copied);
        if (define.pieceIndicator)
            *define.pieceIndicator = 0;
        if (statement.pieceOffset < text.size())
            return oci::NeedData;
    }
    statement.pieceDefine = nullptr;
    statement.rowsFetched = 1;
    ++statement.rowCount;
    return oci::Success;
}

sword fetchRows(Statement &statement, OCIError *error, ub4 rows)
{
    if (statement.pieceDefine)
        return continuePieces(statement);
    statement.rowsFetched = 0;
    if (!statement.cursor)
        return failOra(error, 1002, "fetch out of sequence");
    if (statement.finished)
        return oci::NoData;
    // ORA-24374: "define not done before fetch or execute and fetch" (Oracle's error
    // reference): a fetch needs at least one define.
    if (statement.defines.empty())
        return failOra(error, 24374, "define not done before fetch or execute and fetch");
    bool whole = true;
    Define *pieces = piecewiseDefine(statement);
    for (ub4 i = 0; i < rows; ++i) {
        if (!statement.cursor->fetch(statement.row)) {
            statement.finished = true;
            break;
        }
        if (pieces && statement.row[pieces->position - 1].isNull()) {
            // A NULL LONG comes without pieces: the define's own indicator says so, and
            // without one the fetch fails ("OCI Programmer's Guide, OCIDefineByPos2": indp,
            // ORA-01405).
            if (!pieces->indicator)
                return failOra(error, 1405, "fetched column value is NULL");
            writeRow(statement, statement.row, 0);
            *pieces->indicator = -1;
            if (pieces->code)
                *pieces->code = 1405;
            statement.rowsFetched = 1;
            ++statement.rowCount;
            return oci::Success;
        }
        if (pieces) {
            // The row's other values are in place; the LONG follows piece by piece.
            writeRow(statement, statement.row, 0);
            statement.pieceDefine = pieces;
            statement.pieceOffset = 0;
            return oci::NeedData;
        }
        whole &= writeRow(statement, statement.row, i);
        ++statement.rowsFetched;
        ++statement.rowCount;
    }
    if (statement.rowsFetched < rows)
        return oci::NoData;
    if (!whole) {
        failOra(error, oci::ErrColumnTruncated, "error occurred while fetching: truncation or null fetch error");
        return oci::SuccessWithInfo;
    }
    return oci::Success;
}

bool isBlock(const Statement &statement)
{
    const ub2 type = statementType(statement.sql);
    return type == oci::StmtBegin || type == oci::StmtDeclare || type == oci::StmtCall;
}

bool isLongOrLob(ub2 type)
{
    return type == oci::SqltClob || type == oci::SqltBlob || type == oci::SqltLng || type == oci::SqltLbi;
}

// ORA-24816, "Expanded non LONG bind data supplied after actual LONG or LOB column": "A Bind
// value of length potentially > 4000 bytes follows binding for LOB or LONG" (Oracle's error
// reference). The potential length is the declared size (OCIBindByName2's value_sz), whatever
// the value; the order is the binds' order in the statement. PL/SQL blocks are not held to it.
bool longBindAfterLob(const Statement &statement)
{
    if (isBlock(statement))
        return false;
    bool afterLob = false;
    for (const std::string &name : statement.bindNames) {
        for (const auto &bind : statement.binds) {
            if (bind->name != name)
                continue;
            if (isLongOrLob(bind->type))
                afterLob = true;
            else if (afterLob && bind->size > 4000)
                return true;
        }
    }
    return false;
}

sword executeStatement(Statement &statement, OCIError *error, ub4 iterations)
{
    if (statement.prepareFailed)
        return fail(error, statement.prepareError);
    localdb::Statement &prepared = *statement.prepared;
    if (iterations == 0 && prepared.kind() != localdb::StatementKind::Query)
        return failOra(error, 24333, "zero iteration count");
    if (longBindAfterLob(statement))
        return failOra(error, 24816, "Expanded non LONG bind data supplied after actual LONG or LOB column");
    for (const auto &bind : statement.binds)
        prepared.bind(bind->name, readBind(*bind));
    try {
        prepared.execute();
    } catch (const localdb::Error &failure) {
        statement.parseErrorOffset = failure.line() > 0 ? offsetOf(statement.sql, failure.line(), failure.column()) : 0;
        // A block whose SELECT INTO found nothing: OCI_NO_DATA, not OCI_ERROR, with ORA-01403
        // and its ORA-06512 lines on the error handle. Oracle's reference names the code only
        // ("OCIStmtExecute": OCI_NO_DATA); the clients' maintainers report this use of it.
        if (failure.code() == oci::ErrNoDataFound && isBlock(statement)) {
            fail(error, failure);
            return oci::NoData;
        }
        throw;
    }
    statement.rowsFetched = 0;
    statement.finished = false;
    if (prepared.kind() == localdb::StatementKind::Query) {
        statement.cursor = prepared.cursor();
        statement.columns = prepared.columns();
        statement.kinds = kindsOf(statement.columns);
        statement.rowCount = 0;
    } else {
        statement.rowCount = ub4(prepared.rowsProcessed());
        for (const std::string &name : prepared.outBindNames()) {
            for (const auto &bind : statement.binds) {
                if (bind->name == name && bind->mode == oci::DataAtExec)
                    writeReturnedRows(*bind, prepared.returnedValues(name));
                else if (bind->name == name)
                    writeBindBack(statement, *bind, prepared.boundValue(name));
            }
        }
    }
    if (prepared.status() == localdb::ExecuteStatus::CompiledWithErrors) {
        failOra(error, oci::ErrCompiledWithErrors, "success with compilation error");
        return oci::SuccessWithInfo;
    }
    return oci::Success;
}

// A call on the session of a service context, as a server round trip.
template <typename Call>
sword onSession(OCISvcCtx *handle, OCIError *error, Call &&call)
{
    localdb::Session *database = databaseOf(reinterpret_cast<ServiceContext *>(handle));
    if (!database)
        return oci::InvalidHandle;
    if (lostConnection(error))
        return oci::Error;
    return guarded(error, [&] {
        call(*database);
        return oci::Success;
    });
}

template <typename T>
sword put(void *target, ub4 *size, T value)
{
    std::memcpy(target, &value, sizeof value);
    if (size)
        *size = sizeof value;
    return oci::Success;
}

sword putText(void *target, ub4 *size, const std::string &text)
{
    *static_cast<const OraText **>(target) = reinterpret_cast<const OraText *>(text.data());
    if (size)
        *size = ub4(text.size());
    return oci::Success;
}

// The one type descriptor the double serves objects and collections with, and the REF to it.
const Handle typeDescriptor(0);
const Handle typeDescriptorRef(0);

int reportedMajorVersion()
{
    const char *forced = std::getenv("QUVO_OCI_DOUBLE_CLIENT_VERSION");
    return forced ? std::atoi(forced) : 19;
}

}  // namespace

}  // namespace ocidouble

using namespace ocidouble;

OCI_EXPORT sword OCIEnvNlsCreate(OCIEnv **env, ub4, void *, void *(*)(void *, size_t), void *(*)(void *, void *, size_t),
                                 void (*)(void *, void *), size_t, void **, ub2 charset, ub2 ncharset)
{
    // The double serves UTF-8 only, as the driver asks for.
    if (!env || charset != oci::CharsetAl32Utf8 || ncharset != oci::CharsetAl32Utf8)
        return oci::Error;
    *env = reinterpret_cast<OCIEnv *>(new Environment);
    return oci::Success;
}

OCI_EXPORT void OCIClientVersion(sword *major, sword *minor, sword *update, sword *patch, sword *port)
{
    *major = reportedMajorVersion();
    *minor = 3;
    *update = 0;
    *patch = 0;
    *port = 0;
}

OCI_EXPORT sword OCIHandleAlloc(const void *parent, void **handle, ub4 type, size_t, void **)
{
    if (!parent || !handle)
        return oci::InvalidHandle;
    switch (type) {
    case oci::HtypeError: *handle = new ErrorRecord; break;
    case oci::HtypeServer: *handle = new Server; break;
    case oci::HtypeSvcCtx: *handle = new ServiceContext; break;
    case oci::HtypeSession: *handle = new SessionHandle; break;
    case oci::HtypeStmt: *handle = new Statement; break;
    default: return oci::Error;
    }
    return oci::Success;
}

OCI_EXPORT sword OCIHandleFree(void *handle, ub4 type)
{
    auto *object = static_cast<Handle *>(handle);
    if (!object || object->type != type)
        return oci::InvalidHandle;
    if (type == oci::HtypeStmt) {
        const auto *statement = static_cast<Statement *>(object);
        if (statement->service && statement->service->session && statement->service->session->ended)
            ++callsAfterSessionEnd;
    }
    delete object;
    return oci::Success;
}

OCI_EXPORT sword OCIDescriptorAlloc(const void *parent, void **descriptor, ub4 type, size_t, void **)
{
    if (!parent || !descriptor)
        return oci::InvalidHandle;
    switch (type) {
    case oci::DtypeLob: *descriptor = static_cast<Handle *>(new Lob); break;
    case oci::DtypeFile: *descriptor = static_cast<Handle *>(new Lob(oci::DtypeFile)); break;
    case oci::DtypeTimestamp:
    case oci::DtypeTimestampTz:
    case oci::DtypeTimestampLtz: *descriptor = static_cast<Handle *>(new DateTime(type)); break;
    case oci::DtypeIntervalDs: *descriptor = static_cast<Handle *>(new Interval); break;
    default: return oci::Error;
    }
    std::lock_guard<std::mutex> guard(descriptorsLock);
    liveDescriptors.insert(*descriptor);
    return oci::Success;
}

OCI_EXPORT sword OCIDescriptorFree(void *descriptor, ub4 type)
{
    {
        std::lock_guard<std::mutex> guard(descriptorsLock);
        if (!liveDescriptors.erase(descriptor))
            return oci::InvalidHandle;
    }
    return OCIHandleFree(descriptor, type);
}

OCI_EXPORT sword OCIErrorGet(void *handle, ub4 record, OraText *, sb4 *code, OraText *buffer, ub4 size, ub4 type)
{
    auto *error = static_cast<ErrorRecord *>(handle);
    if (!error || type != oci::HtypeError || error->type != oci::HtypeError)
        return oci::InvalidHandle;
    if (record != 1 || error->code == 0)
        return oci::NoData;
    *code = error->code;
    if (buffer && size > 0) {
        const std::string text = error->message + "\n";
        const size_t copied = std::min<size_t>(size - 1, text.size());
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = 0;
    }
    return oci::Success;
}

OCI_EXPORT sword OCIAttrSet(void *handle, ub4 type, void *value, ub4 size, ub4 attribute, OCIError *error)
{
    auto *object = static_cast<Handle *>(handle);
    if (!object || object->type != type)
        return oci::InvalidHandle;
    if (type == oci::HtypeSvcCtx && attribute == oci::AttrServer) {
        static_cast<ServiceContext *>(object)->server = static_cast<Server *>(value);
    } else if (type == oci::HtypeSvcCtx && attribute == oci::AttrSession) {
        static_cast<ServiceContext *>(object)->session = static_cast<SessionHandle *>(value);
    } else if (type == oci::HtypeSession && attribute == oci::AttrUsername) {
        // "If the attribute value is a pointer, then only the pointer is copied, not the
        // contents of the pointer." (OCIAttrSet)
        static_cast<SessionHandle *>(object)->user = static_cast<const char *>(value);
        static_cast<SessionHandle *>(object)->userLength = size;
    } else if (type == oci::HtypeSession && attribute == oci::AttrPassword) {
        static_cast<SessionHandle *>(object)->password = static_cast<const char *>(value);
        static_cast<SessionHandle *>(object)->passwordLength = size;
    } else if (type == oci::HtypeStmt && attribute == oci::AttrPrefetchRows) {
        // prefetching changes nothing over a local database
    } else if (type == oci::HtypeBind && attribute == oci::AttrCharsetForm) {
        // "OCI Programmer's Guide, Bind Handle Attributes": OCI_ATTR_CHARSET_FORM, a ub1.
        static_cast<Bind *>(object)->form = *static_cast<const ub1 *>(value);
    } else if (type == oci::HtypeSvcCtx && attribute == oci::AttrCallTimeout && reportedMajorVersion() >= 18) {
        // "OCI Programmer's Guide, Service Context Handle Attributes": OCI_ATTR_CALL_TIMEOUT,
        // a ub4 of milliseconds, from 18c on; an older client does not know the attribute.
        callTimeout = *static_cast<const ub4 *>(value);
    } else {
        return failOra(error, 24315, "illegal attribute type");
    }
    return oci::Success;
}

OCI_EXPORT sword OCIAttrGet(const void *handle, ub4 type, void *value, ub4 *size, ub4 attribute, OCIError *error)
{
    auto *object = static_cast<Handle *>(const_cast<void *>(handle));
    if (!object || object->type != type || !value)
        return oci::InvalidHandle;
    if (type == oci::DtypeParam) {
        const localdb::ColumnInfo &column = static_cast<Parameter *>(object)->column;
        const ServedKind &kind = static_cast<Parameter *>(object)->kind;
        const bool characters = kind.externalType == oci::SqltChr || kind.externalType == oci::SqltAfc;
        switch (attribute) {
        case oci::AttrDataType: return put<ub2>(value, size, kind.externalType);
        case oci::AttrDataSize: return put<ub2>(value, size, dataSizeOf(column, kind));
        case oci::AttrCharSize: return put<ub2>(value, size, characters ? describedSize(column.size) : ub2(0));
        case oci::AttrCharsetForm:
            return put<ub1>(value, size, characters || kind.externalType == oci::SqltClob ? kind.charsetForm : ub1(0));
        case oci::AttrPrecision: return put<sb2>(value, size, sb2(column.precision));
        case oci::AttrScale: return put<sb1>(value, size, sb1(column.scale));
        case oci::AttrIsNull: return put<ub1>(value, size, column.nullable ? 1 : 0);
        case oci::AttrName: return putText(value, size, column.name);
        case oci::AttrRefTdo:
            // "OCI Programmer's Guide, Parameter Attributes": OCI_ATTR_REF_TDO of an object or
            // collection column, the REF its type descriptor is pinned by.
            if (kind.externalType != oci::SqltNty)
                break;
            return put<const void *>(value, size, &typeDescriptorRef);
        default: break;
        }
    } else if (type == oci::HtypeStmt) {
        const auto *statement = static_cast<Statement *>(object);
        switch (attribute) {
        case oci::AttrRowCount: return put<ub4>(value, size, statement->rowCount);
        case oci::AttrRowsFetched: return put<ub4>(value, size, statement->rowsFetched);
        case oci::AttrParamCount: return put<ub4>(value, size, ub4(statement->columns.size()));
        case oci::AttrStmtType: return put<ub2>(value, size, statementType(statement->sql));
        case oci::AttrParseErrorOffset: return put<ub2>(value, size, statement->parseErrorOffset);
        default: break;
        }
    } else if (type == oci::HtypeBind && attribute == oci::AttrRowsReturned) {
        return put<ub4>(value, size, static_cast<Bind *>(object)->rowsReturned);
    } else if (type == oci::HtypeSession && attribute == oci::AttrTransactionInProgress) {
        const auto *session = static_cast<SessionHandle *>(object);
        return put<boolean>(value, size, session->database && session->database->inTransaction() ? 1 : 0);
    }
    return failOra(error, 24315, "illegal attribute type");
}

OCI_EXPORT sword OCIParamGet(const void *handle, ub4 type, OCIError *error, void **param, ub4 position)
{
    const auto *statement = static_cast<const Statement *>(handle);
    if (!statement || type != oci::HtypeStmt || statement->type != oci::HtypeStmt)
        return oci::InvalidHandle;
    if (position < 1 || position > statement->columns.size())
        return failOra(error, 24334, "no descriptor for this position");
    auto *parameter = new Parameter;
    parameter->column = statement->columns[position - 1];
    parameter->kind = position <= statement->kinds.size() ? statement->kinds[position - 1]
                                                          : kindOf(parameter->column);
    *param = parameter;
    return oci::Success;
}

OCI_EXPORT sword OCIServerAttach(OCIServer *handle, OCIError *error, const OraText *connect, sb4 length, ub4)
{
    auto *server = reinterpret_cast<Server *>(handle);
    if (serversDown)
        return failOra(error, 12541, "TNS:no listener");
    const std::string service = serviceOf(std::string(reinterpret_cast<const char *>(connect), size_t(length)));
    const std::string folder = instanceFolderOf(service);
    if (folder.empty() || !localdb::Instance::exists(folder))
        return failOra(error, 12514, "TNS:listener does not currently know of service requested in connect descriptor");
    return guarded(error, [&] {
        std::lock_guard<std::mutex> guard(instancesLock);
        auto &entry = openInstances[folder];
        if (!entry.first)
            entry.first = localdb::Instance::open(folder);
        ++entry.second;
        server->instance = entry.first;
        return oci::Success;
    });
}

OCI_EXPORT sword OCIServerDetach(OCIServer *handle, OCIError *, ub4)
{
    auto *server = reinterpret_cast<Server *>(handle);
    if (!server || !server->instance)
        return oci::InvalidHandle;
    releaseInstance(server->instance);
    server->instance.reset();
    return oci::Success;
}

OCI_EXPORT sword OCISessionBegin(OCISvcCtx *handle, OCIError *error, OCISession *sessionHandle, ub4, ub4 mode)
{
    auto *service = reinterpret_cast<ServiceContext *>(handle);
    auto *session = reinterpret_cast<SessionHandle *>(sessionHandle);
    if (!service || !service->server || !service->server->instance || !session)
        return oci::InvalidHandle;
    return guarded(error, [&] {
        const auto connectMode = (mode & oci::SysDba)    ? localdb::ConnectMode::SysDba
                                 : (mode & oci::SysOper) ? localdb::ConnectMode::SysOper
                                                         : localdb::ConnectMode::Normal;
        // The buffers whose pointers OCIAttrSet kept are read now.
        const std::string user(session->user ? session->user : "", session->user ? session->userLength : 0);
        std::string password(session->password ? session->password : "",
                             session->password ? session->passwordLength : 0);
        session->database = localdb::Session::logon(service->server->instance, user, password, connectMode);
        std::fill(password.begin(), password.end(), '\0');
        session->ended = false;
        service->session = session;
        std::lock_guard<std::mutex> guard(servedLock);
        if (logonWarning.empty())
            return oci::Success;
        failOra(error, 28002, logonWarning);
        logonWarning.clear();
        return oci::SuccessWithInfo;
    });
}

OCI_EXPORT sword OCISessionEnd(OCISvcCtx *, OCIError *error, OCISession *sessionHandle, ub4)
{
    auto *session = reinterpret_cast<SessionHandle *>(sessionHandle);
    if (!session || !session->database)
        return oci::InvalidHandle;
    return guarded(error, [&] {
        std::shared_ptr<localdb::Session> database = std::move(session->database);
        session->ended = true;
        openTemporaryLobs -= session->temporaryLobs;
        session->temporaryLobs = 0;
        // "The transaction specified by the service context is implicitly committed."
        // (OCISessionEnd) The local database itself rolls back at logoff.
        database->commit();
        database->logoff();
        return oci::Success;
    });
}

OCI_EXPORT sword OCIStmtPrepare2(OCISvcCtx *handle, OCIStmt **statementHandle, OCIError *error, const OraText *text,
                                 ub4 length, const OraText *, ub4, ub4, ub4)
{
    auto *service = reinterpret_cast<ServiceContext *>(handle);
    localdb::Session *database = databaseOf(service);
    if (!database)
        return oci::InvalidHandle;
    if (lostConnection(error))
        return oci::Error;
    auto *statement = new Statement;
    statement->service = service;
    statement->sql.assign(reinterpret_cast<const char *>(text), length);
    *statementHandle = reinterpret_cast<OCIStmt *>(statement);
    // The client parses on execute: a faulty text is reported there, as the server reports it.
    try {
        statement->prepared = database->prepare(statement->sql);
        statement->bindNames = statement->prepared->bindNames();
    } catch (const localdb::Error &failure) {
        statement->prepareFailed = true;
        statement->prepareError = failure;
        statement->parseErrorOffset = failure.line() > 0 ? offsetOf(statement->sql, failure.line(), failure.column()) : 0;
    }
    clearError(error);
    return oci::Success;
}

OCI_EXPORT sword OCIStmtRelease(OCIStmt *handle, OCIError *, const OraText *, ub4, ub4)
{
    // A release after the session ended is counted by the free.
    return OCIHandleFree(handle, oci::HtypeStmt);
}

OCI_EXPORT sword OCIStmtGetBindInfo(OCIStmt *handle, OCIError *, ub4 size, ub4 start, sb4 *found, OraText *names[],
                                    ub1 nameLengths[], OraText *indicatorNames[], ub1 indicatorLengths[],
                                    ub1 duplicates[], OCIBind **binds)
{
    auto *statement = reinterpret_cast<Statement *>(handle);
    if (!statement)
        return oci::InvalidHandle;
    const std::vector<std::string> &all = statement->bindNames;
    if (all.empty() || start > all.size())
        return oci::NoData;
    const ub4 total = ub4(all.size());
    *found = total - (start - 1) > size ? -sb4(total) : sb4(total);
    for (ub4 i = 0; i < size && start - 1 + i < total; ++i) {
        const std::string &name = all[start - 1 + i];
        names[i] = reinterpret_cast<OraText *>(const_cast<char *>(name.data()));
        nameLengths[i] = ub1(name.size());
        indicatorNames[i] = nullptr;
        indicatorLengths[i] = 0;
        duplicates[i] = 0;
        binds[i] = nullptr;
    }
    return oci::Success;
}

OCI_EXPORT sword OCIBindByName2(OCIStmt *handle, OCIBind **bindHandle, OCIError *error, const OraText *placeholder,
                                sb4 placeholderLength, void *value, sb8 size, ub2 type, void *indicator,
                                ub4 *length, ub2 *code, ub4, ub4 *, ub4 mode)
{
    auto *statement = reinterpret_cast<Statement *>(handle);
    if (!statement)
        return oci::InvalidHandle;
    std::string name(reinterpret_cast<const char *>(placeholder), size_t(placeholderLength));
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    name = upper(name);
    bool known = false;
    for (const std::string &candidate : statement->bindNames)
        known |= candidate == name;
    if (!known && !statement->prepareFailed)
        return failOra(error, 1036, "illegal variable name/number");
    auto bind = std::make_unique<Bind>();
    bind->name = name;
    bind->place(value, size, type, indicator, length, code);
    bind->mode = mode;
    for (auto &existing : statement->binds) {
        if (existing->name == name)
            existing.reset();
    }
    std::erase_if(statement->binds, [](const auto &entry) { return !entry; });
    *bindHandle = reinterpret_cast<OCIBind *>(bind.get());
    statement->binds.push_back(std::move(bind));
    return oci::Success;
}

OCI_EXPORT sword OCIBindDynamic(OCIBind *handle, OCIError *, void *inContext, oci::CallbackInBind in,
                                void *outContext, oci::CallbackOutBind out)
{
    auto *bind = reinterpret_cast<Bind *>(handle);
    if (!bind || static_cast<Handle *>(bind)->type != oci::HtypeBind)
        return oci::InvalidHandle;
    bind->inContext = inContext;
    bind->in = in;
    bind->outContext = outContext;
    bind->out = out;
    return oci::Success;
}

OCI_EXPORT sword OCIDefineByPos2(OCIStmt *handle, OCIDefine **defineHandle, OCIError *error, ub4 position, void *value,
                                 sb8 size, ub2 type, void *indicator, ub4 *length, ub2 *code, ub4 mode)
{
    auto *statement = reinterpret_cast<Statement *>(handle);
    if (!statement)
        return oci::InvalidHandle;
    if (position < 1 || position > statement->columns.size())
        return failOra(error, 1007, "variable not in select list");
    auto define = std::make_unique<Define>();
    define->position = position;
    define->place(value, size, type, indicator, length, code);
    define->mode = mode;
    *defineHandle = reinterpret_cast<OCIDefine *>(define.get());
    // A second define of a position takes the place of the first.
    std::erase_if(statement->defines, [&](const auto &earlier) { return earlier->position == position; });
    statement->defines.push_back(std::move(define));
    return oci::Success;
}

OCI_EXPORT sword OCIStmtExecute(OCISvcCtx *handle, OCIStmt *statementHandle, OCIError *error, ub4 iterations, ub4,
                                const OCISnapshot *, OCISnapshot *, ub4)
{
    auto *statement = reinterpret_cast<Statement *>(statementHandle);
    if (!databaseOf(reinterpret_cast<ServiceContext *>(handle)) || !statement)
        return oci::InvalidHandle;
    if (lostConnection(error))
        return oci::Error;
    // The defines stay: a statement executed again is fetched into the same buffers
    // ("OCI Programmer's Guide, OCIDefineByPos2": a define lasts until redefined).
    return guarded(error, [&] { return executeStatement(*statement, error, iterations); });
}

OCI_EXPORT sword OCIStmtFetch2(OCIStmt *handle, OCIError *error, ub4 rows, ub2 orientation, sb4, ub4)
{
    auto *statement = reinterpret_cast<Statement *>(handle);
    if (!statement)
        return oci::InvalidHandle;
    if (orientation != oci::FetchNext)
        return failOra(error, 24391, "invalid fetch operation");
    if (lostConnection(error))
        return oci::Error;
    return guarded(error, [&] { return fetchRows(*statement, error, rows); });
}

OCI_EXPORT sword OCIStmtGetPieceInfo(OCIStmt *handle, OCIError *error, void **pieceHandle, ub4 *handleType, ub1 *inOut,
                                     ub4 *iteration, ub4 *index, ub1 *piece)
{
    auto *statement = reinterpret_cast<Statement *>(handle);
    if (!statement)
        return oci::InvalidHandle;
    if (!statement->pieceDefine)
        return failOra(error, 24304, "datatype not allowed for this call");
    *pieceHandle = statement->pieceDefine;
    *handleType = oci::HtypeDefine;
    *inOut = 2;  // OCI_PARAM_OUT
    *iteration = 0;
    *index = 0;
    *piece = statement->pieceOffset == 0 ? oci::FirstPiece : oci::NextPiece;
    return oci::Success;
}

OCI_EXPORT sword OCIStmtSetPieceInfo(void *handle, ub4 type, OCIError *, const void *buffer, ub4 *length, ub1,
                                     const void *indicator, ub2 *code)
{
    auto *define = static_cast<Define *>(handle);
    if (!define || type != oci::HtypeDefine || define->type == 0)
        return oci::InvalidHandle;
    define->pieceBuffer = const_cast<void *>(buffer);
    define->pieceLength = length;
    define->pieceIndicator = static_cast<sb2 *>(const_cast<void *>(indicator));
    define->pieceCode = code;
    return oci::Success;
}

OCI_EXPORT sword OCITransCommit(OCISvcCtx *handle, OCIError *error, ub4)
{
    return onSession(handle, error, [](localdb::Session &database) { database.commit(); });
}

OCI_EXPORT sword OCITransRollback(OCISvcCtx *handle, OCIError *error, ub4)
{
    return onSession(handle, error, [](localdb::Session &database) { database.rollback(); });
}

OCI_EXPORT sword OCIBreak(void *handle, OCIError *)
{
    auto *service = static_cast<ServiceContext *>(handle);
    if (!service || service->type != oci::HtypeSvcCtx)
        return oci::InvalidHandle;
    if (localdb::Session *database = databaseOf(service))
        database->breakExecution();
    return oci::Success;
}

OCI_EXPORT sword OCILobGetLength2(OCISvcCtx *, OCIError *, OCILobLocator *handle, oraub8 *length)
{
    const auto *lob = reinterpret_cast<Lob *>(handle);
    if (!lob)
        return oci::InvalidHandle;
    if (lob->value.isNull()) {
        *length = 0;
        return oci::Success;
    }
    const std::string &content = lob->value.asText();
    if (lob->value.type() != localdb::OraType::Clob) {
        *length = content.size();
        return oci::Success;
    }
    // A CLOB's length counts characters, in UCS-2 units in an AL32UTF8 database
    // ("OCI Programmer's Guide, OCILobGetLength2": "for CLOBs and NCLOBs, the length is in
    // number of characters"; characters of a varying-width set are UCS-2 code units).
    *length = ucs2Units(content, 0, content.size());
    return oci::Success;
}

// The amount counts characters of a CLOB (when given), else bytes; the offset starts at 1 in
// the same unit. What does not fit the buffer waits for the next piece (OCI_NEED_DATA).
OCI_EXPORT sword OCILobRead2(OCISvcCtx *, OCIError *error, OCILobLocator *handle, oraub8 *byteAmount,
                             oraub8 *charAmount, oraub8 offset, void *buffer, oraub8 bufferLength, ub1, void *,
                             void *, ub2, ub1 charsetForm)
{
    const auto *lob = reinterpret_cast<Lob *>(handle);
    if (!lob)
        return oci::InvalidHandle;
    if (offset < 1)
        return failOra(error, 22925, "operation would exceed maximum size allowed for a LOB value");
    // ORA-24806, LOB form mismatch: "When reading from or writing into large objects (LOBs),
    // the character set form of the user buffer did not match with that of the LOB."
    if (lob->value.type() == localdb::OraType::Clob && charsetForm != lob->form)
        return failOra(error, 24806, "LOB form mismatch");
    const std::string empty;
    const std::string &content = lob->value.isNull() ? empty : lob->value.asText();
    const bool characters = lob->value.type() == localdb::OraType::Clob && charAmount && *charAmount > 0;
    // Byte positions of the wanted part; a CLOB's offset and amount count UCS-2 units, as its
    // length does.
    auto bytePosition = [&](oraub8 count) {
        return characters ? ucs2Position(content, count) : size_t(std::min<oraub8>(count, content.size()));
    };
    const size_t begin = bytePosition(offset - 1);
    const oraub8 amount = characters ? *charAmount : (byteAmount ? *byteAmount : 0);
    const size_t end = amount > 0 ? bytePosition(offset - 1 + amount) : content.size();
    const size_t wanted = end - begin;
    const size_t copied = std::min<size_t>(bufferLength, wanted);
    std::memcpy(buffer, content.data() + begin, copied);
    *byteAmount = copied;
    if (charAmount)
        *charAmount = ucs2Units(content, begin, begin + copied);
    return copied < wanted ? oci::NeedData : oci::Success;
}

OCI_EXPORT sword OCILobLocatorAssign(OCISvcCtx *, OCIError *, const OCILobLocator *source, OCILobLocator **target)
{
    const auto *from = reinterpret_cast<const Lob *>(source);
    auto *to = target ? reinterpret_cast<Lob *>(*target) : nullptr;
    if (!from || !to)
        return oci::InvalidHandle;
    to->value = from->value;
    to->form = from->form;
    // The copy of a temporary LOB's locator is a new temporary LOB (a deep copy).
    to->temporary = from->temporary;
    to->session = from->session;
    if (to->temporary) {
        ++to->session->temporaryLobs;
        ++openTemporaryLobs;
    }
    return oci::Success;
}

OCI_EXPORT sword OCILobWrite2(OCISvcCtx *, OCIError *error, OCILobLocator *handle, oraub8 *byteAmount, oraub8 *,
                              oraub8, void *buffer, oraub8 bufferLength, ub1, void *, void *, ub2, ub1 charsetForm)
{
    auto *lob = reinterpret_cast<Lob *>(handle);
    if (!lob || !lob->temporary)
        return oci::InvalidHandle;
    const bool characters = lob->value.type() == localdb::OraType::Clob;
    // ORA-24806 as for a read ("OCI Programmer's Guide, OCILobWrite2": csfrm "should match
    // the character set form of the LOB").
    if (characters && charsetForm != lob->form)
        return failOra(error, 24806, "LOB form mismatch");
    const std::string content(static_cast<const char *>(buffer), size_t(bufferLength));
    lob->value = characters ? localdb::Value::text(inCharacterSet(content, lob->form), localdb::OraType::Clob)
                            : localdb::Value::bytes(content, localdb::OraType::Blob);
    *byteAmount = bufferLength;
    return oci::Success;
}

OCI_EXPORT sword OCILobCreateTemporary(OCISvcCtx *handle, OCIError *, OCILobLocator *locator, ub2, ub1 charsetForm,
                                       ub1 lobType, boolean, ub2)
{
    auto *service = reinterpret_cast<ServiceContext *>(handle);
    auto *lob = reinterpret_cast<Lob *>(locator);
    if (!lob || !databaseOf(service))
        return oci::InvalidHandle;
    lob->temporary = true;
    lob->session = service->session;
    lob->form = charsetForm;
    ++lob->session->temporaryLobs;
    ++openTemporaryLobs;
    lob->value = localdb::Value::null(lobType == oci::TempClob ? localdb::OraType::Clob : localdb::OraType::Blob);
    return oci::Success;
}

OCI_EXPORT sword OCILobIsTemporary(OCIEnv *, OCIError *, OCILobLocator *handle, boolean *temporary)
{
    const auto *lob = reinterpret_cast<Lob *>(handle);
    if (!lob || !temporary)
        return oci::InvalidHandle;
    *temporary = lob->temporary ? 1 : 0;
    return oci::Success;
}

OCI_EXPORT sword OCILobFreeTemporary(OCISvcCtx *, OCIError *, OCILobLocator *handle)
{
    auto *lob = reinterpret_cast<Lob *>(handle);
    if (!lob || !lob->temporary)
        return oci::InvalidHandle;
    lob->temporary = false;
    lob->value = localdb::Value();
    if (lob->session->ended) {
        ++callsAfterSessionEnd;
        return oci::InvalidHandle;
    }
    --lob->session->temporaryLobs;
    --openTemporaryLobs;
    return oci::Success;
}

// "OCI Programmer's Guide, OCIDateTimeConstruct": the zone ("+hh:mm" or a region's name)
// counts for a TIMESTAMP WITH TIME ZONE only; without one the session's zone is taken (UTC in
// the double). The fields are the zone's own wall clock.
OCI_EXPORT sword OCIDateTimeConstruct(void *, OCIError *error, OCIDateTime *handle, sb2 year, ub1 month, ub1 day,
                                      ub1 hour, ub1 minute, ub1 second, ub4 fraction, OraText *zone,
                                      size_t zoneLength)
{
    auto *value = reinterpret_cast<DateTime *>(handle);
    if (!value)
        return oci::InvalidHandle;
    value->zoneMinutes = 0;
    value->zone.clear();
    value->value = {year, month, day, hour, minute, second, int(fraction)};
    if (value->type != oci::DtypeTimestampTz || !zone || zoneLength == 0)
        return oci::Success;
    const std::string text(reinterpret_cast<const char *>(zone), zoneLength);
    value->zone = text;
    if (text[0] == '+' || text[0] == '-') {
        if (text.size() != 6 || text[3] != ':')
            return failOra(error, 1857, "not a valid time zone");
        const int sign = text[0] == '-' ? -1 : 1;
        value->zoneMinutes = sign * (std::atoi(text.substr(1, 2).c_str()) * 60 + std::atoi(text.substr(4, 2).c_str()));
        return oci::Success;
    }
    // A region takes the offset a served column gave it; the double knows no other rules.
    std::lock_guard<std::mutex> guard(servedLock);
    for (const auto &[name, served] : servedColumns) {
        if (upper(served.zone) == upper(text))
            value->zoneMinutes = served.zoneMinutes;
    }
    return oci::Success;
}

// "OCI Programmer's Guide, OCIDateTimeGetTimeZoneName": the region's name, or the offset
// "+hh:mm" when the value has no region; an error for a TIMESTAMP without a zone.
OCI_EXPORT sword OCIDateTimeGetTimeZoneName(void *, OCIError *error, const OCIDateTime *handle, ub1 *buffer,
                                            ub4 *bufferLength)
{
    const auto *value = reinterpret_cast<const DateTime *>(handle);
    if (!value || !buffer || !bufferLength)
        return oci::InvalidHandle;
    if (value->type == oci::DtypeTimestamp)
        return failOra(error, 1891, "Datetime/Interval internal error");
    std::string name = value->zone;
    if (name.empty()) {
        const int magnitude = std::abs(value->zoneMinutes);
        char text[16];
        std::snprintf(text, sizeof text, "%c%02d:%02d", value->zoneMinutes < 0 ? '-' : '+', magnitude / 60,
                      magnitude % 60);
        name = text;
    }
    if (name.size() > *bufferLength)
        return failOra(error, 1877, "string is too long for internal buffer");
    std::memcpy(buffer, name.data(), name.size());
    *bufferLength = ub4(name.size());
    return oci::Success;
}

// "OCI Programmer's Guide, OCILobCharSetForm": SQLCS_IMPLICIT or SQLCS_NCHAR for a CLOB or
// NCLOB, 0 for a BLOB or BFILE; asked of the locator, no round trip.
OCI_EXPORT sword OCILobCharSetForm(OCIEnv *, OCIError *, const OCILobLocator *handle, ub1 *form)
{
    const auto *lob = reinterpret_cast<const Lob *>(handle);
    if (!lob || !form)
        return oci::InvalidHandle;
    *form = lob->type == oci::DtypeLob && lob->value.type() == localdb::OraType::Clob ? lob->form : ub1(0);
    return oci::Success;
}

// "OCI Programmer's Guide, OCIDefineObject": the arrays of instance and indicator pointers of
// an SQLT_NTY or SQLT_REF define; an object needs its type descriptor, a REF none.
OCI_EXPORT sword OCIDefineObject(OCIDefine *handle, OCIError *error, const OCIType *type, void **instances,
                                 ub4 *, void **indicators, ub4 *)
{
    auto *define = reinterpret_cast<Define *>(handle);
    if (!define || static_cast<Handle *>(define)->type != oci::HtypeDefine || !instances)
        return oci::InvalidHandle;
    if (define->ClientBuffer::type != oci::SqltNty && define->ClientBuffer::type != oci::SqltRef)
        return failOra(error, 24304, "datatype not allowed for this call");
    if (define->ClientBuffer::type == oci::SqltNty && static_cast<const void *>(type) != &typeDescriptor)
        return failOra(error, 22303, "type not found");
    define->objectDefined = true;
    define->instances = instances;
    define->instanceIndicators = indicators;
    return oci::Success;
}

// "OCI Programmer's Guide, OCITypeByRef": the type descriptor a REF names.
OCI_EXPORT sword OCITypeByRef(OCIEnv *, OCIError *error, const OCIRef *typeRef, ub2, int, OCIType **type)
{
    if (!type)
        return oci::InvalidHandle;
    if (static_cast<const void *>(typeRef) != &typeDescriptorRef)
        return failOra(error, 22303, "type not found");
    *type = reinterpret_cast<OCIType *>(const_cast<Handle *>(&typeDescriptor));
    return oci::Success;
}

// "OCI Programmer's Guide, OCIObjectFree": an instance of the object cache goes, with its
// indicator structure.
OCI_EXPORT sword OCIObjectFree(OCIEnv *, OCIError *, void *instance, ub2)
{
    if (!instance)
        return oci::InvalidHandle;
    delete static_cast<ObjectInstance *>(instance);
    --liveObjects;
    return oci::Success;
}

OCI_EXPORT sword OCIDateTimeGetDate(void *, OCIError *, const OCIDateTime *handle, sb2 *year, ub1 *month, ub1 *day)
{
    const auto *value = reinterpret_cast<const DateTime *>(handle);
    if (!value)
        return oci::InvalidHandle;
    *year = sb2(value->value.year);
    *month = ub1(value->value.month);
    *day = ub1(value->value.day);
    return oci::Success;
}

OCI_EXPORT sword OCIDateTimeGetTime(void *, OCIError *, OCIDateTime *handle, ub1 *hour, ub1 *minute, ub1 *second,
                                    ub4 *fraction)
{
    const auto *value = reinterpret_cast<const DateTime *>(handle);
    if (!value)
        return oci::InvalidHandle;
    *hour = ub1(value->value.hour);
    *minute = ub1(value->value.minute);
    *second = ub1(value->value.second);
    *fraction = ub4(value->value.nanosecond);
    return oci::Success;
}

OCI_EXPORT sword OCIDateTimeGetTimeZoneOffset(void *, OCIError *error, const OCIDateTime *handle, sb1 *hours,
                                              sb1 *minutes)
{
    const auto *value = reinterpret_cast<const DateTime *>(handle);
    if (!value)
        return oci::InvalidHandle;
    // A TIMESTAMP without a zone has none to give (ORA-01878 there would be a conversion
    // error); the minutes carry the sign of the offset.
    if (value->type == oci::DtypeTimestamp)
        return failOra(error, 1891, "Datetime/Interval internal error");
    *hours = sb1(value->zoneMinutes / 60);
    *minutes = sb1(value->zoneMinutes % 60);
    return oci::Success;
}

OCI_EXPORT sword OCIIntervalGetDaySecond(void *, OCIError *, sb4 *days, sb4 *hours, sb4 *minutes, sb4 *seconds,
                                         sb4 *fraction, const OCIInterval *handle)
{
    const auto *interval = reinterpret_cast<const Interval *>(handle);
    if (!interval)
        return oci::InvalidHandle;
    // Every field carries the sign of the interval.
    const int64_t total = interval->value.nanoseconds;
    const int64_t secondsTotal = total / 1000000000;
    *days = sb4(secondsTotal / 86400);
    *hours = sb4(secondsTotal / 3600 % 24);
    *minutes = sb4(secondsTotal / 60 % 60);
    *seconds = sb4(secondsTotal % 60);
    *fraction = sb4(total % 1000000000);
    return oci::Success;
}

// Test hooks, not part of the client's interface: the servers go down under their sessions
// (every later call fails as a lost connection does), and come back for the next test.
OCI_EXPORT void quvoOciDoubleShutDown(bool down)
{
    serversDown = down;
}

// Serves every result column called `column` as `kind`, a type localdb does not have:
// "TIMESTAMP WITH TIME ZONE <region> <+hh:mm>", "TIMESTAMP WITH LOCAL TIME ZONE", "NCLOB",
// "OBJECT", "REF", "BFILE", "TEMPORARY LOB" (each value a temporary LOB, as a function's
// result is). An OUT or RETURNING INTO bind of the name is served so too (an NCLOB's locator).
// A null column forgets them all.
OCI_EXPORT void quvoOciDoubleServeColumn(const char *column, const char *kind)
{
    std::lock_guard<std::mutex> guard(servedLock);
    if (!column) {
        servedColumns.clear();
        return;
    }
    const std::string text = kind ? kind : "";
    ServedKind served;
    const std::string zoneKind = "TIMESTAMP WITH TIME ZONE ";
    if (text.rfind(zoneKind, 0) == 0) {
        served.externalType = oci::SqltTimestampTz;
        const std::string rest = text.substr(zoneKind.size());
        const size_t blank = rest.rfind(' ');
        served.zone = rest.substr(0, blank);
        const std::string offset = rest.substr(blank + 1);
        const int sign = offset[0] == '-' ? -1 : 1;
        served.zoneMinutes = sign * (std::atoi(offset.substr(1, 2).c_str()) * 60 + std::atoi(offset.substr(4, 2).c_str()));
    } else if (text == "TIMESTAMP WITH LOCAL TIME ZONE") {
        served.externalType = oci::SqltTimestampLtz;
    } else if (text == "NCLOB") {
        served.externalType = oci::SqltClob;
        served.charsetForm = oci::SqlcsNchar;
    } else if (text == "OBJECT") {
        served.externalType = oci::SqltNty;
    } else if (text == "REF") {
        served.externalType = oci::SqltRef;
    } else if (text == "BFILE") {
        served.externalType = oci::SqltBfile;
    } else if (text == "TEMPORARY LOB") {
        served.temporaryLob = true;
    }
    servedColumns[upper(column)] = served;
}

// The servers' database character set from now on ("AL32UTF8" or empty: Unicode).
OCI_EXPORT void quvoOciDoubleDatabaseCharacterSet(const char *name)
{
    databaseCharacterSet = name ? name : "";
}

// The zone the last TIMESTAMP bound carried: a region or "+hh:mm", "" for a TIMESTAMP bound
// without one, "(none)" before any.
OCI_EXPORT const char *quvoOciDoubleLastBoundZone()
{
    return lastBoundZone.c_str();
}

// The call timeout (milliseconds) the last service context was given; 0 when none was.
OCI_EXPORT unsigned quvoOciDoubleCallTimeout(bool reset)
{
    return reset ? callTimeout.exchange(0) : callTimeout.load();
}

// Instances of the object cache not freed.
OCI_EXPORT int quvoOciDoubleLiveObjects()
{
    return liveObjects;
}

// The next logon succeeds with ORA-28002 and this text.
OCI_EXPORT void quvoOciDoubleWarnAtLogon(const char *text)
{
    std::lock_guard<std::mutex> guard(servedLock);
    logonWarning = text ? text : "";
}

// Temporary LOBs the sessions hold on the servers, and calls made on what a session that had
// ended left behind.
OCI_EXPORT int quvoOciDoubleTemporaryLobs()
{
    return openTemporaryLobs;
}

OCI_EXPORT int quvoOciDoubleCallsAfterSessionEnd()
{
    return callsAfterSessionEnd;
}
