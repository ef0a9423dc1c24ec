#pragma once
// Run-time values of the PL/SQL interpreter: typed scalars (the SQL front end's Value),
// records and collections with value semantics, and the type descriptors that checks on
// assignment need (VARCHAR2 lengths, NUMBER precision, NOT NULL, integer subtypes).

#include "localdb/error.h"
#include "localdb/functions/functions.h"
#include "localdb/types/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace localdb::plsql {

enum class TypeKind { Scalar, Record, AssocArray, NestedTable, Varray, RefCursor };

struct PlType;
using TypeRef = std::shared_ptr<const PlType>;

struct PlType {
    TypeKind kind = TypeKind::Scalar;
    std::string name;  // as a message or ALL_ARGUMENTS shows it: NUMBER, VARCHAR2, PL/SQL RECORD
    OraType scalar = OraType::Varchar2;
    int length = 0;  // VARCHAR2/CHAR/RAW maximum, 0 for none
    bool lengthInCharacters = false;  // VARCHAR2(n CHAR), CHAR(n CHAR), NVARCHAR2, NCHAR
    std::optional<int> precision;
    std::optional<int> scale;
    bool integerOnly = false;  // PLS_INTEGER, BINARY_INTEGER, INTEGER: values are rounded
    bool thirtyTwoBits = false;  // PLS_INTEGER, BINARY_INTEGER: ORA-01426 outside -2^31 .. 2^31-1
    bool notNull = false;
    // Records.
    std::vector<std::string> fieldNames;
    std::vector<TypeRef> fieldTypes;
    // Collections.
    TypeRef element;
    bool stringKeys = false;  // INDEX BY VARCHAR2
    int64_t limit = 0;        // VARRAY maximum size

    int fieldIndex(const std::string &field) const;
    bool isCollection() const
    {
        return kind == TypeKind::AssocArray || kind == TypeKind::NestedTable || kind == TypeKind::Varray;
    }
};

TypeRef scalarType(OraType type, int length = 0);
TypeRef booleanType();
TypeRef refCursorType();
TypeRef integerType();  // PLS_INTEGER

struct Record;
struct Collection;

// A value of any PL/SQL type. Records and collections are shared only while a value is
// in transit; every assignment into a variable copies them (see deepCopy).
struct PlValue {
    Value scalar;
    std::shared_ptr<Record> record;
    std::shared_ptr<Collection> collection;

    PlValue() = default;
    PlValue(Value value) : scalar(std::move(value)) {}  // NOLINT: scalars convert freely

    bool isRecord() const { return record != nullptr; }
    bool isCollection() const { return collection != nullptr; }
};

struct Record {
    TypeRef type;
    std::vector<PlValue> fields;
};

using CollectionKey = std::variant<int64_t, std::string>;

struct Collection {
    TypeRef type;
    bool isNull = false;  // an uninitialized nested table or VARRAY
    std::map<CollectionKey, PlValue> elements;
};

// The default value of a fresh variable: NULL, an empty record, an empty (or atomically
// NULL) collection.
PlValue defaultValue(const TypeRef &type);
PlValue deepCopy(const PlValue &value);

// ORA-06502 with the detail Oracle gives ("character string buffer too small", ...).
[[noreturn]] void valueError(const std::string &detail = "");

// Converts `value` for storage in a variable of `type`: implicit conversion, length and
// precision checks, rounding for integer subtypes, NOT NULL.
PlValue coerce(const PlValue &value, const TypeRef &type, const FunctionContext &context);
Value coerceScalar(Value value, const PlType &type, const FunctionContext &context);
// The same on a value where it lies: a fetched row's values become a record's fields unmoved.
void coerceScalarInPlace(Value &value, const PlType &type, const FunctionContext &context);

// A record type from query or table columns (%ROWTYPE).
TypeRef recordTypeOf(const std::vector<std::string> &names, const std::vector<TypeRef> &types);
TypeRef typeOfColumn(OraType type, int size, int precision, int scale, bool sizeInCharacters = false);

// Truth of a condition value: nullopt for NULL.
std::optional<bool> truthOf(const Value &value);
Value booleanValue(std::optional<bool> value);

std::string collectionKeyText(const CollectionKey &key);

}  // namespace localdb::plsql
