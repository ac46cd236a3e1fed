/*
 * Looks up a dialog text by its key in a small constant table and picks the column for the
 * device's language, which is asked anew at each call. A language other than zh or ja gets the
 * English text.
 */
#include "services/platformTexts.h"

#include <cstring>

#include "services/Device.h"

std::string platformText(const char* key)
{
    static const struct {
        const char* key;
        const char* english;
        const char* chinese;
        const char* japanese;
    } kTexts[] = {
        {"FeedbackMailSent", "Thank you for your feedback!", "感谢你的反馈！", "ご意見ありがとうございます！"},
        {"FeedbackMailDidFinishWithError", "The mail could not be sent.", "邮件发送失败。",
         "メールを送信できませんでした。"},
        {"SaveFailed", "The game could not be saved. Free some storage space: it tries again at the next save.",
         "游戏无法保存。请释放一些存储空间：下次保存时会再试。",
         "ゲームを保存できませんでした。空き容量を増やしてください。次の保存でもう一度試します。"},
        {"FolderInUse",
         "Tessera Stars is already running on this save folder. Only one copy of the game can play on it at a "
         "time.",
         "Tessera Stars 已在这个存档文件夹上运行。同一时间只能有一个游戏在上面进行。",
         "Tessera Stars はすでにこの保存フォルダで実行中です。同時にプレイできるのは1つだけです。"},
    };
    const std::string language = Device::getPreferredLanguageCode();
    // The keys are compared by content with strcmp, so the key must not be null. An unknown key
    // falls through to the empty text.
    for (const auto& text : kTexts)
        if (std::strcmp(text.key, key) == 0)
            return language == "zh" ? text.chinese : language == "ja" ? text.japanese : text.english;
    return "";
}
