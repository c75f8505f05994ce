// DataServer: the records a data-bound control shows. A server has fields (numbered from 1), each with
// its field specification (name, value type letter, length, decimals) and a label that names it; and
// records (numbered from 1) whose field values it gives as text.
#pragma once

#include "platform/gui/window.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The value type letters: C character, M memo, N number, D date, L logic.
struct FieldSpec
{
    std::string Name;
    char ValType = 'C';
    int Length = 10;
    int Decimals = 0;
    HyperLabel Label; // its Caption names the field to the user
};

struct DataField
{
    FieldSpec Spec;
    HyperLabel Label;
};

class DataServer
{
  public:
    virtual ~DataServer() = default;
    // The number of fields.
    virtual int FCount() const = 0;
    // Field i (1-based); nullptr when the server has no data field for that number.
    virtual const DataField* GetDataField(int fieldNumber) const = 0;
    virtual int RecCount() const = 0;
    // The value of a field (1-based) of a record (1-based) as text; empty outside the server.
    virtual std::string FieldValue(int recordNumber, int fieldNumber) const = 0;
    // The number of the field of that name (case-insensitive); 0 when the server has none.
    int FieldPos(const std::string& name) const;
};

// A server that holds its fields and records in memory. A field entry may be left empty (no data field).
class ArrayServer : public DataServer
{
  public:
    ArrayServer() = default;
    explicit ArrayServer(std::vector<std::optional<DataField>> fields) : _aFields(std::move(fields)) {}

    int FCount() const override { return static_cast<int>(_aFields.size()); }
    const DataField* GetDataField(int fieldNumber) const override;
    int RecCount() const override { return static_cast<int>(_aRecords.size()); }
    std::string FieldValue(int recordNumber, int fieldNumber) const override;

    void AddField(std::optional<DataField> field) { _aFields.push_back(std::move(field)); }
    // A record with one value per field (missing values read empty).
    void AddRecord(std::vector<std::string> values) { _aRecords.push_back(std::move(values)); }

  private:
    std::vector<std::optional<DataField>> _aFields;
    std::vector<std::vector<std::string>> _aRecords;
};
