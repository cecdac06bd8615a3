#include "engine/forms/expression_evaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/forms/expression_text.h"
#include "tests/unit/engine/forms/expression_fixture.h"

namespace engine {
namespace {

using testing::Condition;
using testing::FakeEnvironment;
using testing::Ifr;

constexpr uint8_t kFormatUpperHex = 3;

class Expressions : public ::testing::Test {
 protected:
  Expressions() {
    env.questions[0x10] = 5;
    env.questions[0x11] = 0x105;
    env.questions[0x12] = 5;
    env.strings[1] = u"abcdef";
    env.strings[2] = u"abcb";
    env.strings[3] = u"B";
    env.strings[4] = u"a::b::c";
    env.strings[5] = u"::";
    env.strings[6] = u"abc1d";
    env.strings[7] = u"az";
    env.strings[8] = u"0x1f";
    env.strings[9] = u"31";
    env.strings[10] = u"True";
    env.strings[11] = u"true";
    env.strings[12] = u"Hello";
    env.strings[13] = u"H*o";
    env.strings[14] = u"";
    env.strings[15] = u"0x12345678123456781";
    site.question_id = 0x10;
  }

  base::Result<HiiValue> Evaluate(const Ifr& expression, uint8_t start = ifr::kSuppressIf) {
    Ifr code = Condition(expression, start);
    base::Result<Evaluation> done = evaluator.EvaluateIfrExpression(site, code.span());
    if (!done.ok()) return done.status();
    EXPECT_EQ(done->length, code.bytes().size());
    return done->result;
  }
  std::u16string TextOf(const HiiValue& value) { return env.strings[value.string_id()]; }

  FakeEnvironment env;
  ExpressionSite site;
  ExpressionEvaluator evaluator{env};
};

struct NumberCase {
  const char* what;
  Ifr expression;
  IfrType type;
  uint64_t bits;
};

TEST_F(Expressions, ComputeNumbersAndTruthValues) {
  const NumberCase cases[] = {
      {"EQ_ID_VAL of width 1 holding 5", Ifr().EqIdVal(0x10, 5), IfrType::kBoolean, 1},
      {"EQ_ID_VAL of width 2 holding 0x105", Ifr().EqIdVal(0x11, 5), IfrType::kBoolean, 0},
      {"a question no control has reads 0", Ifr().EqIdVal(0x99, 0), IfrType::kBoolean, 1},
      {"EQ_ID_ID", Ifr().Op(ifr::kEqIdId, {0x10, 0, 0x12, 0}), IfrType::kBoolean, 1},
      {"EQ_ID_VAL_LIST hit", Ifr().Op(ifr::kEqIdValList, {0x11, 0, 2, 0, 7, 0, 5, 1}), IfrType::kBoolean, 1},
      {"EQ_ID_VAL_LIST miss", Ifr().Op(ifr::kEqIdValList, {0x11, 0, 1, 0, 5, 0}), IfrType::kBoolean, 0},
      {"AND", Ifr().True().False().Op(ifr::kAnd), IfrType::kBoolean, 0},
      {"OR", Ifr().True().False().Op(ifr::kOr), IfrType::kBoolean, 1},
      {"NOT", Ifr().False().Op(ifr::kNot), IfrType::kBoolean, 1},
      {"VERSION", Ifr().Op(ifr::kVersion), IfrType::kUint16, 0x0231},
      {"EQUAL", Ifr().U8(3).U64(3).Op(ifr::kEqual), IfrType::kBoolean, 1},
      {"NOT_EQUAL", Ifr().U8(3).U8(4).Op(ifr::kNotEqual), IfrType::kBoolean, 1},
      {"signed GREATER_THAN", Ifr().Op(ifr::kOnes).U8(1).Op(ifr::kGreaterThan), IfrType::kBoolean, 0},
      {"GREATER_EQUAL", Ifr().U8(4).U8(4).Op(ifr::kGreaterEqual), IfrType::kBoolean, 1},
      {"LESS_THAN", Ifr().U8(3).U8(4).Op(ifr::kLessThan), IfrType::kBoolean, 1},
      {"LESS_EQUAL", Ifr().U8(5).U8(4).Op(ifr::kLessEqual), IfrType::kBoolean, 0},
      {"strings compare by text", Ifr().Str(1).Str(2).Op(ifr::kGreaterThan), IfrType::kBoolean, 1},
      {"BITWISE_AND", Ifr().U8(0x0C).U16(0x0A).Op(ifr::kBitwiseAnd), IfrType::kUint64, 0x08},
      {"BITWISE_OR", Ifr().U8(0x0C).U8(0x03).Op(ifr::kBitwiseOr), IfrType::kUint64, 0x0F},
      {"BITWISE_NOT", Ifr().Op(ifr::kZero).Op(ifr::kBitwiseNot), IfrType::kUint64, ~uint64_t{0}},
      {"SHIFT_LEFT by 65 shifts by 1", Ifr().U8(1).U8(65).Op(ifr::kShiftLeft), IfrType::kUint64, 2},
      {"SHIFT_RIGHT is logical", Ifr().Op(ifr::kOnes).U8(60).Op(ifr::kShiftRight), IfrType::kUint64, 0xF},
      {"ADD wraps", Ifr().Op(ifr::kOnes).U8(2).Op(ifr::kAdd), IfrType::kUint64, 1},
      {"SUBTRACT", Ifr().U8(2).U8(3).Op(ifr::kSubtract), IfrType::kUint64, ~uint64_t{0}},
      {"MULTIPLY uses the right's low 32 bits", Ifr().U8(3).U64(0x100000002).Op(ifr::kMultiply), IfrType::kUint64, 6},
      {"DIVIDE", Ifr().U8(17).U8(5).Op(ifr::kDivide), IfrType::kUint64, 3},
      {"MODULO", Ifr().U8(17).U64(0x100000005).Op(ifr::kModulo), IfrType::kUint64, 2},
      {"QUESTION_REF1", Ifr().Question(0x11), IfrType::kUint64, 0x105},
      {"QUESTION_REF2", Ifr().U16(0x11).Op(ifr::kQuestionRef2), IfrType::kUint64, 0x105},
      {"QUESTION_REF3 on the current page", Ifr().U16(0x11).Op(ifr::kQuestionRef3), IfrType::kUint64, 0x105},
      {"QUESTION_REF3 by device path", Ifr().U16(0x1).Op(ifr::kQuestionRef3, {9, 0}), IfrType::kUint64, 0xD1},
      {"QUESTION_REF3 by formset",
       Ifr().U16(0x1).Op(ifr::kQuestionRef3, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
       IfrType::kUint64, 0xF1},
      {"QUESTION_REF3 with a zero formset GUID",
       Ifr().U16(0x11).Op(ifr::kQuestionRef3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), IfrType::kUint64,
       0x105},
      {"THIS", Ifr().Op(ifr::kThis), IfrType::kUint64, 5},
      {"UINT32 constant", Ifr().U32(0xDEADBEEF), IfrType::kUint32, 0xDEADBEEF},
      {"ONE", Ifr().Op(ifr::kOne), IfrType::kUint8, 1},
      {"ONES", Ifr().Op(ifr::kOnes), IfrType::kUint64, ~uint64_t{0}},
      {"UNDEFINED", Ifr().Op(ifr::kUndefined), IfrType::kOther, 0},
      {"TO_UINT of a number", Ifr().True().Op(ifr::kToUint), IfrType::kUint64, 1},
      {"TO_UINT of hex text", Ifr().Str(8).Op(ifr::kToUint), IfrType::kUint64, 31},
      {"TO_UINT of decimal text", Ifr().Str(9).Op(ifr::kToUint), IfrType::kUint64, 31},
      {"TO_BOOLEAN of a number", Ifr().U16(0x100).Op(ifr::kToBoolean), IfrType::kBoolean, 1},
      {"TO_BOOLEAN of true", Ifr().Str(11).Op(ifr::kToBoolean), IfrType::kBoolean, 1},
      {"TO_BOOLEAN of True is OTHER", Ifr().Str(10).Op(ifr::kToBoolean), IfrType::kOther, 0},
      {"TO_BOOLEAN passes OTHER on", Ifr().Op(ifr::kUndefined).Op(ifr::kToBoolean), IfrType::kOther, 0},
      {"LENGTH", Ifr().Str(1).Op(ifr::kLength), IfrType::kUint64, 6},
      {"DUP", Ifr().U8(7).Op(ifr::kDup).Op(ifr::kAdd), IfrType::kUint64, 14},
      {"CONDITIONAL true gives the last pushed", Ifr().True().U8(1).U8(2).Op(ifr::kConditional), IfrType::kUint8, 2},
      {"CONDITIONAL false gives the middle", Ifr().False().U8(1).U8(2).Op(ifr::kConditional), IfrType::kUint8, 1},
      {"MATCH", Ifr().Str(13).Str(12).Op(ifr::kMatch), IfrType::kBoolean, 1},
      {"MATCH miss", Ifr().Str(12).Str(13).Op(ifr::kMatch), IfrType::kBoolean, 0},
      {"FIND, upper-cased, from 2", Ifr().Str(2).Str(3).U8(2).Op(ifr::kFind, {1}), IfrType::kUint64, 3},
      {"FIND from 4", Ifr().Str(2).Str(3).U8(4).Op(ifr::kFind, {1}), IfrType::kUint64, kNoPosition},
      {"FIND case-sensitive", Ifr().Str(2).Str(3).U8(0).Op(ifr::kFind, {0}), IfrType::kUint64, kNoPosition},
      {"SPAN outside the ranges", Ifr().Str(6).Str(7).U8(0).Op(ifr::kSpan, {1}), IfrType::kUint64, 3},
      {"SPAN inside the ranges", Ifr().Str(6).Str(7).U8(3).Op(ifr::kSpan, {0}), IfrType::kUint64, 4},
  };
  for (const NumberCase& c : cases) {
    base::Result<HiiValue> value = Evaluate(c.expression);
    ASSERT_TRUE(value.ok()) << c.what << ": " << value.status().raw();
    EXPECT_EQ(value->type, c.type) << c.what;
    EXPECT_EQ(value->bits(), c.bits) << c.what;
  }
}

struct TextCase {
  const char* what;
  Ifr expression;
  std::u16string text;
};

TEST_F(Expressions, MakeStrings) {
  const TextCase cases[] = {
      {"TO_STRING hex upper case", Ifr().U64(255).Op(ifr::kToString, {kFormatUpperHex}), u"FF"},
      {"TO_STRING hex lower case", Ifr().U64(255).Op(ifr::kToString, {2}), u"ff"},
      {"TO_STRING signed decimal", Ifr().Op(ifr::kOnes).Op(ifr::kToString, {0}), u"-1"},
      {"TO_STRING of TRUE", Ifr().True().Op(ifr::kToString, {0}), u"True"},
      {"TO_STRING keeps a string", Ifr().Str(12).Op(ifr::kToString, {0}), u"Hello"},
      {"TO_LOWER", Ifr().Str(12).Op(ifr::kToLower), u"hello"},
      {"TO_UPPER", Ifr().Str(12).Op(ifr::kToUpper), u"HELLO"},
      {"CATENATE", Ifr().Str(12).Str(3).Op(ifr::kCatenate), u"HelloB"},
      {"MID", Ifr().Str(1).U8(2).U8(3).Op(ifr::kMid), u"cde"},
      {"MID past the end", Ifr().Str(1).U8(6).U8(3).Op(ifr::kMid), u""},
      {"MID of length 0", Ifr().Str(1).U8(1).U8(0).Op(ifr::kMid), u""},
      {"TOKEN 1", Ifr().Str(4).Str(5).U8(1).Op(ifr::kToken), u"b"},
      {"TOKEN 2", Ifr().Str(4).Str(5).U8(2).Op(ifr::kToken), u"c"},
      {"TOKEN past the pieces", Ifr().Str(4).Str(5).U8(5).Op(ifr::kToken), u""},
      {"STRING_REF2 of a string", Ifr().U16(12).Op(ifr::kStringRef2), u"Hello"},
      {"STRING_REF2 of no string", Ifr().U16(0x77).Op(ifr::kStringRef2), u""},
  };
  for (const TextCase& c : cases) {
    base::Result<HiiValue> value = Evaluate(c.expression);
    ASSERT_TRUE(value.ok()) << c.what << ": " << value.status().raw();
    ASSERT_EQ(value->type, IfrType::kString) << c.what;
    EXPECT_EQ(TextOf(*value), c.text) << c.what;
  }
}

struct FailureCase {
  const char* what;
  Ifr code;  // the whole expression with its start opcode
  base::Status status;
};

TEST_F(Expressions, FailCleanly) {
  Ifr too_deep;
  for (size_t i = 0; i <= ExpressionEvaluator::kStackDepth; ++i) too_deep.Op(ifr::kZero);
  const FailureCase cases[] = {
      {"two values left", Condition(Ifr().True().True()), base::kInvalidParameter},
      {"nothing left", Condition(Ifr()), base::kAccessDenied},
      {"operator without operands", Condition(Ifr().True().Op(ifr::kAnd)), base::kAccessDenied},
      {"AND of a number", Condition(Ifr().U8(1).True().Op(ifr::kAnd)), base::kInvalidParameter},
      {"NOT of a number", Condition(Ifr().U8(1).Op(ifr::kNot)), base::kInvalidParameter},
      {"division by zero", Condition(Ifr().U8(1).U64(0x100000000).Op(ifr::kDivide)), base::kInvalidParameter},
      {"modulo by zero", Condition(Ifr().U8(1).U8(0).Op(ifr::kModulo)), base::kInvalidParameter},
      {"compare with OTHER", Condition(Ifr().U8(1).Op(ifr::kUndefined).Op(ifr::kEqual)), base::kInvalidParameter},
      {"string against number", Condition(Ifr().Str(1).U8(1).Op(ifr::kEqual)), base::kInvalidParameter},
      {"CONDITIONAL on a number", Condition(Ifr().U8(1).U8(1).U8(2).Op(ifr::kConditional)), base::kInvalidParameter},
      {"TO_UPPER of a number", Condition(Ifr().U8(1).Op(ifr::kToUpper)), base::kUnsupported},
      {"text missing", Condition(Ifr().Str(0x55).Op(ifr::kToUpper)), base::kNotFound},
      {"TO_UINT of too many hex digits", Condition(Ifr().Str(15).Op(ifr::kToUint)), base::kBufferTooSmall},
      {"TO_STRING format 4", Condition(Ifr().U8(1).Op(ifr::kToString, {4})), base::kUnsupported},
      {"LENGTH of a number", Condition(Ifr().U8(1).Op(ifr::kLength)), base::kInvalidParameter},
      {"QUESTION_REF2 above 0xFFFF", Condition(Ifr().U32(0x10000).Op(ifr::kQuestionRef2)), base::kNotFound},
      {"SPAN of an empty text", Condition(Ifr().Str(14).Str(7).U8(0).Op(ifr::kSpan, {0})), base::kUnsupported},
      {"FIND format 2", Condition(Ifr().Str(2).Str(3).U8(0).Op(ifr::kFind, {2})), base::kUnsupported},
      {"several pages match", Condition(Ifr().U8(1).Op(ifr::kQuestionRef3, {0xAD, 0x0B})), base::kInvalidParameter},
      {"RULE_REF to no rule", Condition(Ifr().Op(ifr::kRuleRef, {9})), base::kNotFound},
      {"stack overflow", Condition(too_deep), base::kOutOfResources},
      {"truncated constant", Ifr().Scope(ifr::kSuppressIf).Op(ifr::kUint32, {1, 2}).End(), base::kBadBufferSize},
      {"truncated EQ_ID_VAL", Ifr().Scope(ifr::kSuppressIf).Op(ifr::kEqIdVal, {0x10, 0}).End(), base::kBadBufferSize},
      {"EQ_ID_VAL_LIST longer than its opcode", Ifr().Scope(ifr::kSuppressIf).Op(ifr::kEqIdValList, {0x10, 0, 9, 0}),
       base::kBadBufferSize},
      {"opcode past the package", Ifr().Scope(ifr::kSuppressIf).Raw({ifr::kUint64, 10, 1, 2}), base::kBadBufferSize},
      {"opcode of length 0", Ifr().Scope(ifr::kSuppressIf).Raw({ifr::kTrue, 0, ifr::kEnd, 2}), base::kBadBufferSize},
      {"start opcode cut short", Ifr().Raw({ifr::kSuppressIf}), base::kBadBufferSize},
  };
  for (const FailureCase& c : cases) {
    base::Result<Evaluation> done = evaluator.EvaluateIfrExpression(site, c.code.span());
    EXPECT_EQ(done.status(), c.status) << c.what;
  }
}

TEST_F(Expressions, EndAtTheFirstOpcodeOutsideTheTable) {
  // An unknown opcode ends the expression before it, with no END consumed.
  Ifr code = Ifr().Scope(ifr::kGrayOutIf).True().Op(0xEE, {1, 2});
  base::Result<Evaluation> done = evaluator.EvaluateIfrExpression(site, code.span());
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done->result.type, IfrType::kBoolean);
  EXPECT_EQ(done->length, 4u);

  // A statement opcode is no start opcode: nothing is evaluated.
  Ifr statement = Ifr().Op(ifr::kString, {0, 0}).True().End();
  done = evaluator.EvaluateIfrExpression(site, statement.span());
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done->result.type, IfrType::kOther);
  EXPECT_EQ(done->length, 0u);
}

TEST_F(Expressions, ChecksAreNamedToQuestionLookups) {
  Ifr check = Condition(Ifr().EqIdVal(0x10, 5), ifr::kInconsistentIf);
  ASSERT_TRUE(evaluator.EvaluateIfrExpression(site, check.span()).ok());
  Ifr condition = Condition(Ifr().EqIdVal(0x10, 5), ifr::kDisableIf);
  ASSERT_TRUE(evaluator.EvaluateIfrExpression(site, condition.span()).ok());
  ASSERT_EQ(env.checks_seen.size(), 2u);
  EXPECT_EQ(env.checks_seen[0], check.bytes().data());
  EXPECT_EQ(env.checks_seen[1], nullptr);
}

TEST_F(Expressions, AStringQuestionReadsAsItsText) {
  env.text_questions[0x10] = u"typed";
  base::Result<HiiValue> value = Evaluate(Ifr().Op(ifr::kThis).Op(ifr::kLength));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->bits(), 5u);
}

TEST_F(Expressions, RulesEvaluateAboveTheCallersOperands) {
  env.rules[1] = Ifr().U8(40).U8(2).Op(ifr::kAdd).End().bytes();
  base::Result<HiiValue> value = Evaluate(Ifr().U8(100).Op(ifr::kRuleRef, {1}).Op(ifr::kSubtract));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->bits(), 58u);

  // A rule that reaches below its own operands fails, and so does one that refers to itself without end.
  env.rules[2] = Ifr().Op(ifr::kAdd).End().bytes();
  EXPECT_EQ(Evaluate(Ifr().U8(1).U8(2).Op(ifr::kRuleRef, {2})).status(), base::kAccessDenied);
  env.rules[3] = Ifr().Op(ifr::kRuleRef, {3}).End().bytes();
  EXPECT_EQ(Evaluate(Ifr().Op(ifr::kRuleRef, {3})).status(), base::kOutOfResources);
}

TEST_F(Expressions, RepeatedEvaluationReusesItsStrings) {
  const Ifr expression = Ifr().Str(12).Op(ifr::kToUpper).Str(3).Op(ifr::kCatenate).Op(ifr::kLength);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Evaluate(expression).ok());
  EXPECT_EQ(env.strings_added, 2u);

  // Strings made within one evaluation stay apart.
  base::Result<HiiValue> value = Evaluate(Ifr().Str(12).Op(ifr::kToLower).Str(12).Op(ifr::kToUpper).Op(ifr::kCatenate));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(TextOf(*value), u"helloHELLO");
  EXPECT_EQ(env.strings_added, 3u);
}

TEST(ResultStrings, KeepEachFormsetsIdsAndReplaceLostOnes) {
  FakeEnvironment env;
  ResultStrings strings;
  int first_formset = 0, second_formset = 0;
  const auto a = reinterpret_cast<uefi::HiiHandle>(&first_formset);
  const auto b = reinterpret_cast<uefi::HiiHandle>(&second_formset);
  strings.BeginEvaluation();
  const uint16_t in_a = *strings.Make(env, a, u"one");
  const uint16_t in_b = *strings.Make(env, b, u"two");
  EXPECT_NE(in_a, in_b);

  strings.BeginEvaluation();
  EXPECT_EQ(*strings.Make(env, a, u"three"), in_a);
  EXPECT_EQ(env.strings[in_a], u"three");

  // The package list lost the string: a new one takes its place, and is reused from then on.
  env.strings.erase(in_a);
  strings.BeginEvaluation();
  const uint16_t replaced = *strings.Make(env, a, u"four");
  EXPECT_NE(replaced, in_a);
  strings.BeginEvaluation();
  EXPECT_EQ(*strings.Make(env, a, u"five"), replaced);

  // A formset that went away starts again with new strings.
  strings.ForgetFormset(b);
  strings.BeginEvaluation();
  EXPECT_NE(*strings.Make(env, b, u"six"), in_b);
}

TEST_F(Expressions, TooManyStringsInOneEvaluationFail) {
  Ifr many = Ifr().Str(3);
  for (size_t i = 0; i <= ResultStrings::kStringsPerEvaluation; ++i) many.Op(ifr::kToLower);
  EXPECT_EQ(Evaluate(many).status(), base::kOutOfResources);
}

// A storage expression covers its first opcode and that opcode's scope; VALUE opens one and is passed over.
Ifr Scoped(const Ifr& expression) { return Ifr().Scope(ifr::kValue).Then(expression).End(); }

TEST_F(Expressions, StoragePass) {
  env.storage[{1, 4}] = 0x0302;
  const struct {
    const char* what;
    Ifr code;
    IfrType type;
    uint64_t bits;
  } cases[] = {
      {"GET", Ifr().Op(ifr::kGet, {1, 0, 4, 0, 1}), IfrType::kUint64, 0x0302},
      {"GET of UINT8 width", Ifr().Op(ifr::kGet, {1, 0, 4, 0, 0}), IfrType::kUint64, 0x02},
      {"GET of no varstore pushes nothing", Ifr().Op(ifr::kGet, {0, 0, 4, 0, 1}), IfrType::kUndefined, 0},
      {"CONDITIONAL true gives the last pushed", Scoped(Ifr().U8(1).U8(1).U8(2).Op(ifr::kConditional)), IfrType::kUint8,
       2},
      {"CONDITIONAL false gives the middle", Scoped(Ifr().U8(0).U8(1).U8(2).Op(ifr::kConditional)), IfrType::kUint8, 1},
      {"comparison gives UINT8", Scoped(Ifr().U8(3).U16(3).Op(ifr::kEqual)), IfrType::kUint8, 1},
      {"string comparison pushes nothing", Scoped(Ifr().Str(1).Str(2).Op(ifr::kEqual)), IfrType::kUndefined, 0},
      {"arithmetic", Scoped(Ifr().U8(3).U16(4).Op(ifr::kAdd)), IfrType::kUint64, 7},
      {"an operator short of operands pushes nothing", Scoped(Ifr().U8(3).Op(ifr::kAdd)), IfrType::kUndefined, 0},
      {"MAP without an operand pushes nothing", Ifr().Scope(ifr::kMap).U8(2).U8(3).End(), IfrType::kUndefined, 0},
      {"UNDEFINED ends the pass", Scoped(Ifr().U8(3).Op(ifr::kUndefined).U8(1)), IfrType::kUndefined, 0},
      {"only the first opcode without a scope", Ifr().U8(3).U8(4).Op(ifr::kAdd), IfrType::kUint8, 3},
      {"THIS", Ifr().Op(ifr::kThis), IfrType::kUint64, 5},
  };
  for (const auto& c : cases) {
    base::Result<HiiValue> value = evaluator.EvaluateStorageExpression(site, c.code.span());
    ASSERT_TRUE(value.ok()) << c.what;
    EXPECT_EQ(value->type, c.type) << c.what;
    EXPECT_EQ(value->bits(), c.bits) << c.what;
  }
}

TEST_F(Expressions, StorageMapAndSet) {
  // SET(varstore 1, offset 8, UINT16) of MAP(2 -> 20, 3 -> 30) of GET(varstore 1, offset 4, UINT8).
  env.storage[{1, 4}] = 3;
  Ifr ordered = Scoped(Ifr()
                           .Op(ifr::kGet, {1, 0, 4, 0, 0})
                           .Scope(ifr::kMap)
                           .U8(2)
                           .U8(20)
                           .U8(3)
                           .U8(30)
                           .End()
                           .Op(ifr::kSet, {1, 0, 8, 0, 1}));
  base::Result<HiiValue> value = evaluator.EvaluateStorageExpression(site, ordered.span());
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->bits(), 30u);
  EXPECT_EQ((env.storage[{1, 8}]), 30u);

  env.storage[{1, 4}] = 9;
  value = evaluator.EvaluateStorageExpression(site, ordered.span());
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->type, IfrType::kUndefined);
  EXPECT_EQ((env.storage[{1, 8}]), 30u) << "an UNDEFINED value is not written";
}

TEST_F(Expressions, StoragePassFailures) {
  Ifr divide = Scoped(Ifr().U8(3).U8(0).Op(ifr::kDivide));
  EXPECT_EQ(evaluator.EvaluateStorageExpression(site, divide.span()).status(), base::kInvalidParameter);
  Ifr unclosed = Ifr().Scope(ifr::kValue).U8(3);
  EXPECT_EQ(evaluator.EvaluateStorageExpression(site, unclosed.span()).status(), base::kBadBufferSize);
}

TEST_F(Expressions, DefaultExpressionOfAQuestion) {
  // NUMERIC { DEFAULT { VALUE { 6 * 7 } } }
  Ifr question = Ifr()
                     .Scope(0x07, {0, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0})
                     .Scope(ifr::kDefault, {0, 0, 0x0C})
                     .Scope(ifr::kValue)
                     .U8(6)
                     .U8(7)
                     .Op(ifr::kMultiply)
                     .End()
                     .End()
                     .End();
  base::Result<HiiValue> value = evaluator.EvaluateDefaultExpression(site, question.span());
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->bits(), 42u);

  Ifr without = Ifr().Scope(0x07, {0, 0}).Op(ifr::kDefault, {0, 0, 0, 5}).End().Op(ifr::kDefault).Op(ifr::kValue);
  EXPECT_EQ(evaluator.EvaluateDefaultExpression(site, without.span()).status(), base::kNotFound);
}

TEST_F(Expressions, CompareHiiValues) {
  const uefi::HiiHandle formset = nullptr;
  EXPECT_EQ(*evaluator.CompareHiiValues(HiiValue::String(1), HiiValue::String(1), nullptr), 0);
  EXPECT_FALSE(evaluator.CompareHiiValues(HiiValue::String(1), HiiValue::String(2), nullptr).ok());
  EXPECT_EQ(*evaluator.CompareHiiValues(HiiValue::String(2), HiiValue::String(1), &formset), u'b' - u'd');
  EXPECT_EQ(*evaluator.CompareHiiValues(HiiValue::String(3), HiiValue::String(14), &formset), u'B');
  EXPECT_FALSE(evaluator.CompareHiiValues(HiiValue::String(0), HiiValue::String(1), &formset).ok());
  EXPECT_FALSE(evaluator.CompareHiiValues(HiiValue::String(1), HiiValue::String(0x55), &formset).ok());
  EXPECT_EQ(*evaluator.CompareHiiValues(HiiValue::Boolean(true), HiiValue::Uint64(2), nullptr), -1);
}

}  // namespace
}  // namespace engine
