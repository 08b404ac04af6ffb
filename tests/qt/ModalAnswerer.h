#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Plays the user in front of the modal boxes and the file dialog: every
// few milliseconds it looks at the active modal window, writes down what it
// shows and answers it from a script.
class ModalAnswerer : public QObject {
public:
    // Enter: the Return key on the box, which takes its default button.
    enum class Answer { Ok, Cancel, CloseBox, Enter };
    struct SeenBox {
        QString text;
        QString title;
        QWidget* parent;
        int icon;                // QMessageBox::Icon
        bool captionFits;        // the box is as wide as its caption at least
    };
    struct SeenFileDialog {
        QStringList nameFilters;
        QString directory;
        QWidget* parent;
    };

    ModalAnswerer();

    // Box answers in order; Ok for every box beyond them.
    void AnswerBoxes(std::deque<Answer> answers) { boxAnswers_ = std::move(answers); }
    // The file the file dialog picks; nullopt cancels it.
    void AnswerFileDialog(std::optional<std::string> path) { filePath_ = std::move(path); }
    // Leave the boxes open, only write them down (the test answers itself).
    void SetPassive(bool passive) { passive_ = passive; }

    const std::vector<SeenBox>& Boxes() const { return boxes_; }
    const std::vector<SeenFileDialog>& FileDialogs() const { return fileDialogs_; }

private:
    void Look();

    QTimer timer_;
    std::deque<Answer> boxAnswers_;
    std::optional<std::string> filePath_;
    bool passive_ = false;
    QPointer<QWidget> lastSeen_;  // a later box may reuse the address
    std::vector<SeenBox> boxes_;
    std::vector<SeenFileDialog> fileDialogs_;
};
