#include "localdb/plsql/runtime.h"

#include "localdb/types/datetime.h"
#include "localdb/types/number.h"
#include "localdb/types/text.h"

namespace localdb::plsql {

int PlType::fieldIndex(const std::string &field) const
{
    for (size_t i = 0; i < fieldNames.size(); ++i)
        if (fieldNames[i] == field)
            return static_cast<int>(i);
    return -1;
}

TypeRef scalarType(OraType type, int length)
{
    auto made = std::make_shared<PlType>();
    made->scalar = type;
    made->length = length;
    made->name = typeName(type);
    return made;
}

TypeRef booleanType()
{
    static const TypeRef type = scalarType(OraType::Boolean);
    return type;
}

TypeRef refCursorType()
{
    static const TypeRef type = [] {
        auto made = std::make_shared<PlType>();
        made->kind = TypeKind::RefCursor;
        made->scalar = OraType::RefCursor;
        made->name = "REF CURSOR";
        return made;
    }();
    return type;
}

TypeRef integerType()
{
    static const TypeRef type = [] {
        auto made = std::make_shared<PlType>();
        made->scalar = OraType::Number;
        made->integerOnly = true;
        made->thirtyTwoBits = true;
        made->name = "PLS_INTEGER";
        return made;
    }();
    return type;
}

PlValue defaultValue(const TypeRef &type)
{
    PlValue value;
    switch (type->kind) {
    case TypeKind::Scalar:
        value.scalar = Value::null(type->scalar);
        break;
    case TypeKind::RefCursor:
        value.scalar = Value::null(OraType::RefCursor);
        break;
    case TypeKind::Record: {
        value.record = std::make_shared<Record>();
        value.record->type = type;
        for (const TypeRef &field : type->fieldTypes)
            value.record->fields.push_back(defaultValue(field));
        break;
    }
    case TypeKind::AssocArray:
    case TypeKind::NestedTable:
    case TypeKind::Varray:
        value.collection = std::make_shared<Collection>();
        value.collection->type = type;
        value.collection->isNull = type->kind != TypeKind::AssocArray;
        break;
    }
    return value;
}

PlValue deepCopy(const PlValue &value)
{
    PlValue copy;
    copy.scalar = value.scalar;
    if (value.record) {
        copy.record = std::make_shared<Record>();
        copy.record->type = value.record->type;
        for (const PlValue &field : value.record->fields)
            copy.record->fields.push_back(deepCopy(field));
    }
    if (value.collection) {
        copy.collection = std::make_shared<Collection>();
        copy.collection->type = value.collection->type;
        copy.collection->isNull = value.collection->isNull;
        for (const auto &[key, element] : value.collection->elements)
            copy.collection->elements.emplace(key, deepCopy(element));
    }
    return copy;
}

void valueError(const std::string &detail)
{
    raise(6502, {(detail.empty() ? std::string() : ": " + detail)});
}

namespace {

// A text within the variable's length, counted in its semantics; a CHAR padded to it.
void checkText(Value &value, const PlType &type)
{
    if (value.isNull() || type.length <= 0)
        return;
    const std::string &text = value.asText();
    // Bytes bound the characters from above: a VARCHAR2 value within them needs no count.
    const bool counted = type.lengthInCharacters &&
                         (type.scalar == OraType::Char || static_cast<int64_t>(text.size()) > type.length);
    const int64_t size = counted ? characterLength(text) : static_cast<int64_t>(text.size());
    if (size > type.length || text.size() > kPlsqlTextLimit)
        valueError("character string buffer too small");
    if (type.scalar == OraType::Char && size < type.length) {
        std::string padded = text;
        padded.append(static_cast<size_t>(type.length - size), ' ');
        value = Value::text(std::move(padded), OraType::Char);
    }
}

void checkNumber(Value &value, const PlType &type)
{
    if (value.isNull())
        return;
    const Number &number = value.asNumber();
    // A whole number that fits stays as it is: most values a loop assigns.
    const auto replaceUnlessSame = [&](const Number &fitted) {
        if (!(fitted.isInteger && number.isInteger && fitted.integer == number.integer))
            value = Value::number(fitted);
    };
    if (type.integerOnly) {
        const Number rounded = roundNumber(number, 0);
        if (type.thirtyTwoBits && (!rounded.isInteger || rounded.integer < INT32_MIN || rounded.integer > INT32_MAX))
            raise(1426);
        replaceUnlessSame(rounded);
        return;
    }
    if (type.precision || type.scale) {
        if (fitsAsItIs(number, type.precision.value_or(0), type.scale.value_or(0)))
            return;
        try {
            replaceUnlessSame(fitPrecision(number, type.precision.value_or(0), type.scale.value_or(0)));
        } catch (const Error &) {
            valueError("number precision too large");
        }
    }
}

// A value of another type than the variable's becomes one of its type.
void convertForType(Value &value, const PlType &type, const FunctionContext &context)
{
    if (type.scalar == OraType::Boolean || value.type() == OraType::Boolean) {
        if (value.isNull())
            value = Value::null(type.scalar);
        else if (value.type() != type.scalar)
            raisePls(382);
    } else if (type.scalar == OraType::RefCursor || value.type() == OraType::RefCursor) {
        if (value.isNull())
            value = Value::null(OraType::RefCursor);
    } else {
        try {
            value = convert(value, type.scalar, context);
        } catch (const Error &error) {
            if (error.code() == 1722)
                valueError("character to number conversion error");
            throw;
        }
    }
}

}  // namespace

void coerceScalarInPlace(Value &value, const PlType &type, const FunctionContext &context)
{
    if (value.type() != type.scalar)
        convertForType(value, type, context);
    switch (type.scalar) {
    case OraType::Varchar2:
    case OraType::Char:
    case OraType::NVarchar2:
    case OraType::Raw:
        checkText(value, type);
        break;
    case OraType::Number:
        checkNumber(value, type);
        break;
    case OraType::Timestamp:
        // TIMESTAMP(p) and INTERVAL ... SECOND(p) round the fraction to their p digits.
        if (!value.isNull() && type.scale && *type.scale < 9) {
            const DateTime rounded = roundFraction(value.asDateTime(), *type.scale);
            if (rounded != value.asDateTime())
                value = Value::timestamp(rounded);
        }
        break;
    case OraType::IntervalDS:
        if (!value.isNull() && type.scale && *type.scale < 9)
            value = Value::interval(roundFraction(value.asInterval(), *type.scale));
        break;
    default:
        break;
    }
    if (type.notNull && value.isNull())
        valueError();
}

Value coerceScalar(Value value, const PlType &type, const FunctionContext &context)
{
    coerceScalarInPlace(value, type, context);
    return value;
}

PlValue coerce(const PlValue &value, const TypeRef &type, const FunctionContext &context)
{
    switch (type->kind) {
    case TypeKind::Scalar:
    case TypeKind::RefCursor:
        if (value.record || value.collection)
            raisePls(382);
        return coerceScalar(value.scalar, *type, context);
    case TypeKind::Record: {
        if (!value.record) {
            if (value.scalar.isNull())
                return defaultValue(type);
            raisePls(382);
        }
        if (value.record->type == type)
            return deepCopy(value);
        // Records of different types assign field by field when their shapes agree.
        if (value.record->fields.size() != type->fieldTypes.size())
            raise(6504);
        PlValue copy = defaultValue(type);
        for (size_t i = 0; i < type->fieldTypes.size(); ++i)
            copy.record->fields[i] = coerce(value.record->fields[i], type->fieldTypes[i], context);
        return copy;
    }
    default:
        if (!value.collection) {
            if (value.scalar.isNull())
                return defaultValue(type);
            raisePls(382);
        }
        PlValue copy = deepCopy(value);
        copy.collection->type = type;
        return copy;
    }
}

TypeRef recordTypeOf(const std::vector<std::string> &names, const std::vector<TypeRef> &types)
{
    auto made = std::make_shared<PlType>();
    made->kind = TypeKind::Record;
    made->name = "PL/SQL RECORD";
    made->fieldNames = names;
    made->fieldTypes = types;
    return made;
}

TypeRef typeOfColumn(OraType type, int size, int precision, int scale, bool sizeInCharacters)
{
    auto made = std::make_shared<PlType>();
    made->scalar = type;
    made->name = typeName(type);
    if (type == OraType::Varchar2 || type == OraType::Char || type == OraType::NVarchar2 || type == OraType::Raw) {
        made->length = size;
        made->lengthInCharacters = sizeInCharacters && type != OraType::Raw;
    }
    if (type == OraType::Number && precision > 0) {
        made->precision = precision;
        made->scale = scale;
    }
    if (type == OraType::Timestamp || type == OraType::IntervalDS)
        made->scale = scale;  // the fraction's digits
    return made;
}

std::optional<bool> truthOf(const Value &value)
{
    if (value.isNull())
        return std::nullopt;
    if (value.type() != OraType::Boolean)
        raisePls(382);
    return value.asBool();
}

Value booleanValue(std::optional<bool> value)
{
    return value ? Value::boolean(*value) : Value::null(OraType::Boolean);
}

std::string collectionKeyText(const CollectionKey &key)
{
    if (const auto *number = std::get_if<int64_t>(&key))
        return std::to_string(*number);
    return std::get<std::string>(key);
}

}  // namespace localdb::plsql
