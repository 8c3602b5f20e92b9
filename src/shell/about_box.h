// The About box: the logo, the credits and the links to the maker.
#pragma once

#include <memory>

#include <QDialog>
#include <QMargins>

namespace Ui {
class TForm2;
}

namespace zorvane {

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

public slots:
    void Image1Click();
    void Label3Click();
    void Label4Click();
    void Button1Click();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    std::unique_ptr<Ui::TForm2> ui_;
    QMargins appliedFrame_;
};

// A new box for every use, modal over `parent` and destroyed when it is closed.
void ShowAboutBox(QWidget* parent);

}  // namespace zorvane
