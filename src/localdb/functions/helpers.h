#pragma once
// Shared by the function units; not part of the interface the engine uses.
#include <string>

#include "localdb/functions/functions.h"

namespace localdb {

[[noreturn]] void inconsistentTypes(OraType expected, OraType got);
bool isDateType(OraType type);

// Arguments as the function wants them; the value must not be NULL.
Number numberArgument(const Value &value, const FunctionContext &context);
DateTime dateArgument(const Value &value, const FunctionContext &context);
std::string textArgument(const Value &value, const FunctionContext &context);  // "" for NULL
// The same without a copy for a character value (a long CLOB is read where it lies); anything
// else is converted into `scratch`.
const std::string &textArgument(const Value &value, const FunctionContext &context, std::string &scratch);

std::string hexText(const std::string &bytes);
std::string hexBytes(const std::string &text);  // ORA-01465 for a bad digit

}  // namespace localdb

#include <vector>

namespace localdb {

// Registry building blocks.
ResultTypeRule returns(OraType type);
ResultTypeRule typeOfArgument(size_t index);
std::vector<OraType> typesOf(const std::vector<Value> &arguments);
// A function that gives NULL as soon as any argument is NULL (most of Oracle's do).
FunctionDef nullPropagating(std::string name, int minArguments, int maxArguments,
                            ResultTypeRule resultType, ScalarEvaluator evaluate);
// A function that sees NULL arguments itself (NVL, DECODE, CONCAT, ...).
FunctionDef nullAware(std::string name, int minArguments, int maxArguments,
                      ResultTypeRule resultType, ScalarEvaluator evaluate);

int64_t integerArgument(const Value &value, const FunctionContext &context);  // truncated

void addStringFunctions(std::vector<FunctionDef> &functions);
void addNumericFunctions(std::vector<FunctionDef> &functions);
void addDateFunctions(std::vector<FunctionDef> &functions);
void addConversionFunctions(std::vector<FunctionDef> &functions);
void addSessionFunctions(std::vector<FunctionDef> &functions);
void addAggregateFunctions(std::vector<FunctionDef> &functions);

}  // namespace localdb
