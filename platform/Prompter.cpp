#include "platform/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <mutex>

namespace pravel {

namespace {

class QtPrompter final : public Prompter {
public:
    int ShowMessage(const MessageRequest& r) override
    {
        QMessageBox box(r.parent);
        box.setText(r.text);
        box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption);
        switch (r.type) {
        case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
        case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
        case MsgDlgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
        }
        QMessageBox::StandardButtons buttons;
        if (r.buttons.testFlag(MsgDlgButton::Yes)) buttons |= QMessageBox::Yes;
        if (r.buttons.testFlag(MsgDlgButton::No)) buttons |= QMessageBox::No;
        if (r.buttons.testFlag(MsgDlgButton::OK)) buttons |= QMessageBox::Ok;
        if (r.buttons.testFlag(MsgDlgButton::Cancel)) buttons |= QMessageBox::Cancel;
        box.setStandardButtons(buttons);
        const auto caption = [&box](QMessageBox::StandardButton which, const QString& text) {
            if (QAbstractButton* b = box.button(which); b && !text.isEmpty())
                b->setText(text);
        };
        caption(QMessageBox::Ok, r.buttonTexts.ok);
        caption(QMessageBox::Cancel, r.buttonTexts.cancel);
        caption(QMessageBox::Yes, r.buttonTexts.yes);
        caption(QMessageBox::No, r.buttonTexts.no);
        caption(QMessageBox::Close, r.buttonTexts.close);
        // The first button is the default one; Escape means Cancel, or No when there is none.
        if (buttons & QMessageBox::Yes)
            box.setDefaultButton(QMessageBox::Yes);
        else if (buttons & QMessageBox::Ok)
            box.setDefaultButton(QMessageBox::Ok);
        if (buttons & QMessageBox::Cancel)
            box.setEscapeButton(QMessageBox::Cancel);
        else if (buttons & QMessageBox::No)
            box.setEscapeButton(QMessageBox::No);
        else if (buttons & QMessageBox::Ok)
            box.setEscapeButton(QMessageBox::Ok);
        if (r.topLeft) {
            box.adjustSize();
            box.move(*r.topLeft);
        }
        box.exec();
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        default: return mrNone;
        }
    }

    QString ChooseOpenFile(const FileRequest& r) override
    {
        return QFileDialog::getOpenFileName(r.parent, r.caption, r.folder, r.filter);
    }

    QString ChooseSaveFile(const FileRequest& r) override
    {
        return QFileDialog::getSaveFileName(r.parent, r.caption, r.folder, r.filter);
    }

    QString ChooseFolder(const FileRequest& r) override
    {
        return QFileDialog::getExistingDirectory(r.parent, r.caption, r.folder);
    }

    int ExecDialog(QDialog& dialog) override { return dialog.exec(); }
};

QtPrompter g_qtPrompter;
std::mutex g_buttonTextsLock;
ButtonTexts g_buttonTexts;
std::atomic<Prompter*> g_prompter{&g_qtPrompter};

}  // namespace

ButtonTexts StandardButtonTexts()
{
    std::lock_guard<std::mutex> lock(g_buttonTextsLock);
    return g_buttonTexts;
}

void SetStandardButtonTexts(const ButtonTexts& texts)
{
    std::lock_guard<std::mutex> lock(g_buttonTextsLock);
    g_buttonTexts = texts;
}

Prompter& CurrentPrompter()
{
    return *g_prompter.load(std::memory_order_acquire);
}

void SetPrompter(Prompter* prompter)
{
    g_prompter.store(prompter ? prompter : &g_qtPrompter, std::memory_order_release);
}

}  // namespace pravel
