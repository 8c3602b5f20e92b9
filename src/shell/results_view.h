// The results view: the converted lines of the run's last file, read from
// the output file just written. Lines can be selected and copied.
#pragma once

#include <string>

#include <QListView>

#include "output_lines_model.h"

namespace zorvane {

class ResultsView : public QListView {
    Q_OBJECT

public:
    explicit ResultsView(QWidget* parent = nullptr);

    // Throws ConversionError when the file cannot be read; the view is
    // empty then.
    void showFile(const std::string& path);
    void clear();

    int lineCount() const;
    QByteArray line(int row) const;
    // The selected lines in file order, each followed by a line end.
    QByteArray selectedLines() const;

public slots:
    void copySelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    OutputLinesModel lines_;
};

}  // namespace zorvane
