#pragma once
// Conversions between the client's buffers and the access layer's values.
#include "oracle/driver.h"
#include "oracle/oci/ociFormats.h"
#include "oracle/oci/ociSession.h"

namespace oracle::oci_driver {

// A NUMBER as the layer hands it on: qlonglong when whole and within 64 bits, a double when the
// double gives back the same digits, otherwise the exact decimal text.
QVariant numberValue(const oci::DecodedNumber &number);
// Raises ORA-01722 for a value that is no number.
void encodeNumberValue(const QVariant &value, bool wholeOnly, unsigned char *buffer);

QDateTime dateValue(const unsigned char *buffer);
void encodeDateValue(const QDateTime &value, unsigned char *buffer);
QDateTime timestampValue(const OciSession &session, OCIDateTime *value);
void setTimestamp(const OciSession &session, OCIDateTime *target, const QDateTime &value);

// The length of a LOB: characters of a CLOB, bytes of a BLOB.
qint64 lobLength(const OciSession &session, OCILobLocator *lob);
// The first `amount` characters (CLOB, as UTF-8) or bytes (BLOB) of a LOB.
QByteArray readLobStart(const OciSession &session, OCILobLocator *lob, bool characters, qint64 amount);
// The whole content of a LOB: UTF-8 text of a CLOB, bytes of a BLOB.
QByteArray readLob(const OciSession &session, OCILobLocator *lob, bool characters);

// The access layer's type of a column the client describes.
TOracleType typeOfColumn(ub2 dataType, sb2 precision, sb1 scale);

}  // namespace oracle::oci_driver
