#pragma once
// What every grid over a result's rows does, in the query editor's results and in a
// data viewer alike: BLOB columns show their summary with the button that opens the
// BLOB viewer, and Ctrl+C copies the selected cells.
#include <QString>

#include <utility>
#include <vector>

#include "dbclient/dbc.dataset.h"

class QTableView;

// Gives the BLOB columns of aDataset the BLOB editor of the edit repository and every
// other column the view's own drawing.
void InstallBlobColumns(QTableView *aView, const dbc::Dataset &aDataset);

// The selected cells as text, as grids copy them: a line per selected row, a tab
// between the cells of the selected columns, both in the order the grid shows them.
// Each value is whole (also where the cell shows only its start); NULL and a cell
// outside the selection give an empty text.
QString GridSelectionText(const QTableView *aView);

// The view rows and columns of aView's selection: rows top to bottom, columns in the
// order the grid shows them, each once.
void GridSelection(const QTableView *aView, std::vector<int> &aRows, std::vector<int> &aColumns);

// Ctrl+C (the platform's copy key) in aView puts GridSelectionText on the clipboard.
void InstallGridCopy(QTableView *aView);

// aView's column headers take the grid header style of the looks module.
void ApplyGridHeaderStyle(QTableView *aView);

// True for a cell text that is a number: best fit and the grid never cut one.
bool IsNumberText(const QString &aText);
// The width a column of aView needs to show aText whole.
int CellTextWidth(const QTableView *aView, const QString &aText);
// The first and last row aView shows now; -1 and -1 when it shows none.
std::pair<int, int> VisibleRows(const QTableView *aView);
// Widens every column of aView in which a number shown among rows aFirst to aLast does
// not fit; narrows none.
void WidenForNumbers(QTableView *aView, int aFirst, int aLast);
// Number columns of aView widen as rows with wider numbers come into view, so a number
// is never shown cut, whatever widths best fit gave from the rows it measured. Only the
// rows shown are measured, however many the result holds.
void InstallNumberWidening(QTableView *aView);
