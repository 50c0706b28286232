// ProPresenter 7 documents at the wire level: the schema-less message reader.
// Every field it keeps must lie inside the input with the size its wire type
// gives, and nested messages follow the same rules. The in-place view reads
// the same bytes the same way: the same failures and the same fields.
#include "FuzzSupport.h"

#include <SongKit/ProPresenter/ProtoMessage.h>
#include <SongKit/ProPresenter/ProtoView.h>

using namespace vesperon;

namespace {

// Checks one message and then its nested ones. The input stays the outermost buffer at every
// depth, so a nested payload must still point into the original bytes; a copy would fail. The top
// message has depth 0 and the last one walked has depth 6.
void walk(const ProtoMessage& message, const QByteArray& input, int depth)
{
    const char* begin = input.constData();
    const char* end = begin + input.size();
    for (const ProtoMessage::Field& field : message.fields()) {
        fuzz::check(field.number >= 1, "a field number below 1");
        switch (field.wireType) {
        case ProtoMessage::wireVarint:
            // A varint's value is kept in the field's own varint member, so its payload must stay
            // empty.
            fuzz::check(field.payload.isEmpty(), "a varint field with payload bytes");
            break;
        case ProtoMessage::wireFixed64:
            fuzz::check(field.payload.size() == 8, "a fixed64 field without 8 bytes");
            break;
        case ProtoMessage::wireFixed32:
            fuzz::check(field.payload.size() == 4, "a fixed32 field without 4 bytes");
            break;
        // Any length is valid here; the bounds check below covers where the bytes lie.
        case ProtoMessage::wireLengthDelimited:
            break;
        default:
            fuzz::fail("a field of an unknown wire type");
        }
        // An empty payload has no bytes to place, so its pointer is not checked.
        if (!field.payload.isEmpty())
            fuzz::check(field.payload.data() >= begin && field.payload.data() + field.payload.size() <= end,
                        "a payload outside the input");
        // The lookup goes by number and wire type. When a number repeats, this shows that such a
        // field is found, not that it is this one.
        fuzz::check(message.field(field.number, field.wireType).has_value(), "a kept field is not found");
        fuzz::check(message.view().field(field.number, field.wireType).has_value(), "the view misses a kept field");
        // The nested messages are asked for by number, not taken from this field, so a number that
        // occurs three times has its messages walked three times. The depth limit bounds how far
        // such repetition multiplies.
        if (field.wireType == ProtoMessage::wireLengthDelimited && depth < 6) {
            (void)message.string(field.number);
            for (const ProtoMessage& nested : message.messages(field.number))
                walk(nested, input, depth + 1);
        }
    }
}

} // namespace

// Three readers get the same bytes: parse(), the throwing constructor and the in-place view. They
// must agree on acceptance before the fields are compared and walked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    ProtoMessage::Error::Case failure{};
    const std::optional<ProtoMessage> message = ProtoMessage::parse(input, &failure);
    bool thrown = false;
    try {
        ProtoMessage constructed(input);
        // Has to come before the next line, which dereferences the message.
        fuzz::check(message.has_value(), "the constructor takes what parse() refuses");
        fuzz::check(constructed.fields().size() == message->fields().size(), "constructor and parse() differ");
    } catch (const ProtoMessage::Error& error) {
        thrown = true;
        fuzz::check(error.errorCase() == failure, "constructor and parse() name different failures");
    }
    // Exactly one of the two may hold: a throw, or a message from parse(). The catch block alone
    // would miss a throw whose case happens to equal the initial value of failure.
    fuzz::check(thrown != message.has_value(), "constructor and parse() disagree");
    const std::optional<ProtoView::Failure> viewFailure = ProtoView::check(input);
    fuzz::check(viewFailure.has_value() != message.has_value(), "the view and the message disagree");
    // Only truncation is matched exactly; for other failures it is enough that neither side says
    // truncated.
    if (viewFailure)
        fuzz::check((*viewFailure == ProtoView::Failure::truncated) ==
                        (failure == ProtoMessage::Error::Case::truncated),
                    "the view and the message name different failures");
    if (message) {
        qsizetype viewed = 0;
        for (const ProtoView::Field& field : message->view()) {
            // Guards the index used on the next line. Together with the count after the loop it
            // proves both sides have equally many fields.
            fuzz::check(viewed < message->fields().size(), "the view walks more fields than the message has");
            const ProtoMessage::Field& kept = message->fields().at(viewed++);
            // Payloads are compared by address, not content, so the view must point at the same
            // bytes as the message.
            fuzz::check(field.number == kept.number && field.wireType == kept.wireType && field.varint == kept.varint &&
                            field.payload.data() == kept.payload.data() && field.payload.size() == kept.payload.size(),
                        "the view reads a field differently");
        }
        fuzz::check(viewed == message->fields().size(), "the view walks fewer fields than the message has");
    }
    if (message)
        walk(*message, input, 0);
    return 0;
}
