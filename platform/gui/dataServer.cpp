/*
 * Implements the name lookup shared by all servers, plus field and value access for the in-memory
 * ArrayServer, all with 1-based numbers that give an empty result when out of range.
 */
#include "platform/gui/dataServer.h"

#include "platform/sys/asciiCase.h"

#include <algorithm>
#include <cctype>

int DataServer::FieldPos(const std::string& name) const
{
    // Both sides are upper-cased in ASCII, so "name" matches "NAME"; with duplicate names the
    // lowest field number wins.
    const std::string wanted = asciiUpper(name);
    for (int i = 1; i <= FCount(); ++i) {
        const DataField* field = GetDataField(i);
        if (field != nullptr && asciiUpper(field->Spec.Name) == wanted)
            return i;
    }
    return 0;
}

const DataField* ArrayServer::GetDataField(int fieldNumber) const
{
    if (fieldNumber < 1 || fieldNumber > FCount())
        return nullptr;
    const auto& field = _aFields[static_cast<std::size_t>(fieldNumber - 1)];
    // An empty optional entry yields nullptr.
    return field ? &*field : nullptr;
}

std::string ArrayServer::FieldValue(int recordNumber, int fieldNumber) const
{
    if (recordNumber < 1 || recordNumber > RecCount() || fieldNumber < 1)
        return {};
    const auto& record = _aRecords[static_cast<std::size_t>(recordNumber - 1)];
    // Short records read empty for fields past their end.
    return fieldNumber <= static_cast<int>(record.size()) ? record[static_cast<std::size_t>(fieldNumber - 1)]
                                                           : std::string();
}
