/*
 * Checks how xmlshape::shapeOf measures XML text before a parser sees it: nesting past a limit,
 * irregular syntax and the number of references. A table of small documents drives one
 * parameterised test, where each row supplies the text, the limit and the two flags expected back.
 * Two separate tests cover the reference count and a very long nested input.
 */
#include "core/XmlShape.h"

#include <gtest/gtest.h>

namespace xmlshapetest
{
namespace
{
struct ShapeCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only characters that GoogleTest accepts there.
    const char* name;
    const char* text;
    // Nesting equal to the limit is accepted: one open element passes at limit 1, while four open
    // elements fail at limit 3.
    int depthLimit;
    bool tooDeep, irregular;
};

class XmlShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P (XmlShape, MeasuresTheDepthTheParserWouldReach)
{
    const auto& c = GetParam();
    const auto shape = xmlshape::shapeOf (juce::String::fromUTF8 (c.text), c.depthLimit);
    EXPECT_EQ (shape.tooDeep, c.tooDeep);
    EXPECT_EQ (shape.irregular, c.irregular);
}

// The rows with hidden closers are built so that miscounting changes the answer. With limit 3, a,
// b, c and d make four levels; if the closers in the comment were counted, a would be closed first
// and only three levels would remain. The irregular rows use the roomy limit 9, so depth plays no
// part in them.
INSTANTIATE_TEST_SUITE_P (
    Cases, XmlShape,
    ::testing::Values (
        ShapeCase { "NestingAtTheLimit", "<a><b x=\"1\"><c/></b></a>", 3, false, false },
        ShapeCase { "OneLevelPastTheLimit", "<a><b><c><d></d></c></b></a>", 3, true, false },
        ShapeCase { "SelfClosingElementsDoNotOpenALevel", "<a><b/><b /><b x='1'/></a>", 1, false, false },
        ShapeCase { "SlashAngleInsideAValueDoesNotCloseTheTag", "<a x=\"/>\"><a x='/>'><a x=\"/>\"><a x=\"/>\">", 3, true, false },
        ShapeCase { "AngleInsideAValueDoesNotEndTheTag", "<a x=\">\" y='<b>'><c/></a>", 1, false, false },
        ShapeCase { "ClosersInsideACommentDoNotCount", "<a><!-- </a></a></a> --><b><c><d>", 3, true, false },
        ShapeCase { "ClosersInsideCharacterDataDoNotCount", "<a><![CDATA[</a></a></a>]]><b><c><d>", 3, true, false },
        ShapeCase { "ClosersInsideAnInstructionDoNotCount", "<a><?x </a></a></a> ?><b><c><d>", 3, true, false },
        ShapeCase { "TagsInsideACommentDoNotCount", "<a><!-- <b><c><d> --></a>", 1, false, false },
        ShapeCase { "ClosersBeforeAnyElementMakeNoRoom", "</a></a></a><a><b><c><d>", 3, true, false },
        ShapeCase { "HeaderAndDocumentTypeOfAPropertyList",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict/></plist>",
                    2, false, false },
        ShapeCase { "PredefinedAndNumericReferences", "<a x=\"&quot;&#10;&#x41;\">&amp;&LT;&gt;&apos;</a>", 1, false, false },
        ShapeCase { "QuoteNotAfterAnEqualsSign", "<a \"><b><c><d>\">", 9, false, true },
        ShapeCase { "AttributeWithoutAValue", "<a x><b/></a>", 9, false, true },
        ShapeCase { "SecondEqualsSignAfterAValue", "<a x=\"1\"=\"<b>\"></a>", 9, false, true },
        ShapeCase { "SpaceAfterTheAngle", "< a></a>", 9, false, true },
        ShapeCase { "CommentInsideATag", "<a <!-- x -->></a>", 9, false, true },
        ShapeCase { "ReferenceWithoutItsSemicolon", "<a>&x<!--;<b><c><d>--></a>", 9, false, true },
        ShapeCase { "UndeclaredNamedReference", "<a>&nbsp;</a>", 9, false, true },
        ShapeCase { "NumericReferenceTooLong", "<a>&#1234567890123;</a>", 9, false, true },
        ShapeCase { "HexReferenceWithoutDigits", "<a x=\"&#x;\"/>", 9, false, true },
        ShapeCase { "DocumentTypeWithDeclarationsInside", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", 9, false, true },
        ShapeCase { "ValueNeverClosed", "<a x=\"1><b></b></a>", 9, false, true }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (XmlShapeReferences, EveryAmpersandCountsWhereverItStands)
{
    // The three are the reference in the attribute value, the one in the text and the bare
    // ampersand in the comment.
    EXPECT_EQ (xmlshape::shapeOf ("<a x=\"&amp;\">&lt;<!-- & --></a>", 4).references, 3);
}

TEST (XmlShapeDepth, TwoHundredThousandLevelsAreMeasuredWithoutRecursion)
{
    juce::MemoryOutputStream out;
    // Each tag opens a level, because the slash and angle inside its quoted value do not close it.
    for (int i = 0; i < 200000; ++i)
        out << "<a x=\"/>\">";
    const auto shape = xmlshape::shapeOf (out.toString(), 64);
    EXPECT_TRUE (shape.tooDeep);
}
} // namespace
} // namespace xmlshapetest
