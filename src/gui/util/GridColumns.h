#pragma once

class QTableView;

// Sets every column as wide as its header and the rows loaded so far, up to a limit that keeps
// one long note from pushing the others out of sight. Dates, contract and ID numbers fit whole.
void fitColumnsToContents(QTableView* grid);
