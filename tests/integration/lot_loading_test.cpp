// The engine's lot-status file read back through the load-data window into a fresh model.
#include "demo_program.h"

#include "InitData/load_data.h"
#include "text_file.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The lots in process that a lot-status file lists: every lot line but the finished ones,
// without the lot number and the state, which a fresh model gives anew.
std::vector<std::string> lotsInProcess(const QString& path) {
    const text::FileText file = text::readTextFile(path.toStdString(), 1u << 24);
    EXPECT_EQ(file.error, "");
    const std::vector<std::string> lines = text::splitLines(file.text);
    std::vector<std::string> lots;
    for (std::size_t i = 5; i < lines.size(); ++i) {
        if (lines[i].find("ready") != std::string::npos ||
            lines[i].find("scrap") != std::string::npos)
            continue;
        const QStringList fields = QString::fromStdString(lines[i]).split('\t');
        EXPECT_GE(fields.size(), 10) << lines[i];
        lots.push_back(
            QStringList(fields.mid(1, 7) + QStringList{fields.value(9)}).join(' ').toStdString());
    }
    std::sort(lots.begin(), lots.end());
    return lots;
}

TEST_F(EndToEnd, LotStatusFileLoadsTheSameLotsIntoAFreshModel) {
    // A run long enough for finished lots and lots at every stage.
    form().Edit1->setText("-in_strt lot_sequence.strt -out trip");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    form().Edit2->setText("40000");
    form().SimuButton->click();
    form().LotStatusButton->click();
    const QString written = outFile("corvex_0.lstat");
    ASSERT_TRUE(QFile::exists(written)) << statusList().join('\n').toStdString();
    const std::vector<std::string> before = lotsInProcess(written);
    int32_t wipBefore = 0;
    {
        EngineConnection::Call call(form().engine());
        wipBefore = form().engine().api()._Corvex_GetWip();
    }
    ASSERT_GT(wipBefore, 10);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(wipBefore));
    form().ResetButton->click();
    QFile::rename(written, outFile("saved.lstat"));

    // A model without lot starts: the run sheets come from the window, the lots from the file.
    form().Edit1->setText("-out trip");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    TLoadData& window = *windows->LoadData;
    window.show();
    for (const char* process : {"512", "513", "514"}) {
        window.ProcEdit->setText(process);
        window.InitDataButton->click();
    }
    dialogs.openFileAnswer = outFile("saved.lstat");
    window.FabLogButton->click();
    window.CloseButton->click();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    EXPECT_EQ(window.New_lot->text(), QStringLiteral("Lot(s) no. 1 to %1 loaded.").arg(wipBefore));

    int32_t wipAfter = 0;
    {
        EngineConnection::Call call(form().engine());
        wipAfter = form().engine().api()._Corvex_GetWip();
    }
    EXPECT_EQ(wipAfter, wipBefore);
    // The fresh model's own lot status lists the same lots: start, priority, process, product,
    // wafers, attribute, step and flow factor.
    form().LotStatusButton->click();
    EXPECT_EQ(lotsInProcess(written), before);
    form().ResetButton->click();
}

} // namespace
