#pragma once
// What every grid over a result's rows does, in the query editor's results and in a
// data viewer alike: BLOB columns show their summary with the button that opens the
// BLOB viewer, and Ctrl+C copies the selected cells.
#include <QString>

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
