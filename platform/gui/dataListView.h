// DataListView: a report-style list view that shows the records of a data server, one column per
// field, with captions in a header. ListViewColumn: one column (a width in characters, a label, the
// field specification of the field it shows). Rows are loaded from the server by Refresh; a column
// shows the server's field whose name is the column's field-specification name.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/dataServer.h"

#include <memory>
#include <string>
#include <vector>

class ListViewColumn
{
  public:
    // A column of the width in characters, named and captioned by the label.
    ListViewColumn(int widthChars, const HyperLabel& label);

    // The width in characters the column was made with.
    int Width() const { return _nWidth; }
    void Width(int widthChars) { _nWidth = widthChars; }
    // The width in characters last worked out for the column (0 until then).
    int StoredWidth() const { return _nStoredWidth; }
    void StoredWidth(int widthChars) { _nStoredWidth = widthChars; }
    const FieldSpec& GetFieldSpec() const { return _oFieldSpec; }
    void SetFieldSpec(const FieldSpec& spec) { _oFieldSpec = spec; }
    const std::string& Caption() const { return _cCaption; }
    void Caption(const std::string& caption) { _cCaption = caption; }
    const HyperLabel& GetHyperLabel() const { return _oHyperLabel; }

  private:
    int _nWidth = 0;
    int _nStoredWidth = 0;
    FieldSpec _oFieldSpec;
    std::string _cCaption;
    HyperLabel _oHyperLabel;
};

class DataListView : public Control
{
  public:
    DataListView(Window* owner, int id, POINT origin, SIZE size);
    ~DataListView() override;

    // Attaches a server (nullptr: none): the columns are laid out for it (AutoLayout) and its rows loaded.
    void Server(std::shared_ptr<DataServer> server);
    DataServer* Server() const { return _pServer.get(); }

    // The column layout run when a server is attached: one column per field of the server (fields
    // without a data field are skipped), its width the field's length in characters, measured with
    // the average character width of the list view's font.
    virtual void AutoLayout();

    // Stops and resumes repainting.
    void SuspendUpdate();
    void RestoreUpdate();
    // Deletes all rows.
    void DeleteAll();
    void DeleteAllColumns();
    // Adds a column after the last one; the list view keeps it. Returns its position (1-based).
    int AddColumn(std::unique_ptr<ListViewColumn> column);
    int ColumnCount() const { return static_cast<int>(_aColumns.size()); }
    ListViewColumn* GetColumn(int columnNumber) const; // 1-based; nullptr outside
    // Reloads the rows from the server.
    void Refresh();
    int ItemCount() const;
    std::string GetItemText(int rowNumber, int columnNumber) const; // both 1-based

    // The width in pixels of a text in the list view's current font.
    virtual int GetStringWidth(const std::string& text) const;
    // Column widths in pixels, columns counted from 0. SetColumnWidth is FALSE for no such column.
    bool SetColumnWidth(int columnIndex, int pixels);
    int GetColumnWidth(int columnIndex) const;
    // Rescales the control's size to a font: its width and height change in the ratio of the new
    // font's average character width and line height to those of the current font.
    void RescaleToFont(HFONT font);

    // WM_SETFONT with a font handle in wParam gives the list view that font.
    LRESULT Dispatch(Event& event) override;

  private:
    std::shared_ptr<DataServer> _pServer;
    std::vector<std::unique_ptr<ListViewColumn>> _aColumns;
};
