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
// A TIMESTAMP's fields; `withZone` (TIMESTAMP WITH TIME ZONE) keeps its zone too: the region
// when Qt knows it and gives the same offset, else the offset from UTC.
QDateTime timestampValue(const OciSession &session, OCIDateTime *value, bool withZone = false);
// `withZone`: `target` is a TIMESTAMP WITH TIME ZONE descriptor, given the value's own zone.
void setTimestamp(const OciSession &session, OCIDateTime *target, const QDateTime &value, bool withZone = false);
// A value that carries a zone of its own (an offset or a region), as one read from a TIMESTAMP
// WITH TIME ZONE column does.
bool hasOwnZone(const QDateTime &value);
// The zone as the client takes it: the region's name, or "+hh:mm".
QByteArray zoneText(const QDateTime &value);
QString intervalValue(const OciSession &session, OCIInterval *value);

// The length of a LOB: characters of a CLOB, bytes of a BLOB.
qint64 lobLength(const OciSession &session, OCILobLocator *lob);
// The first `amount` characters (CLOB, as UTF-8) or bytes (BLOB) of a LOB, read in the
// locator's own character set form (an NCLOB's is SQLCS_NCHAR, whichever way it came).
QByteArray readLobStart(const OciSession &session, OCILobLocator *lob, bool characters, qint64 amount);
// The whole content of a LOB: UTF-8 text of a CLOB, bytes of a BLOB.
QByteArray readLob(const OciSession &session, OCILobLocator *lob, bool characters);
// Frees the temporary LOB a locator holds (a function's result, a bind's own); a locator of a
// table's LOB is left alone.
void freeIfTemporary(const OciSession &session, OCILobLocator *lob);

// The access layer's type of a column the client describes.
TOracleType typeOfColumn(ub2 dataType, sb2 precision, sb1 scale);
// What a column of an object type, REF, BFILE or collection shows in place of a value.
QString placeholderOfColumn(ub2 dataType);

}  // namespace oracle::oci_driver
