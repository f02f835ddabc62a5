/*
 * Returns the fixed texts of the about and disclaimer pages, plus the PNG bytes of their pictures
 * and of the program icon. The picture functions copy an embedded block into a new byte block on
 * each call.
 */
#include "about_page.h"

#include "embedded_pictures.h"

Text AboutText()
{
    return "我是 Norvask 的作者，一个喜欢折腾网页和多媒体的程序员。\r\n"
           "这个小工具帮我从网页里找到图片和视频的真实地址，希望也能帮到你。\r\n"
           "问题与建议请发邮件至：norvask@example.org";
}

Text DonationCaption()
{
    return "请我喝茶：";
}

Text DisclaimerText()
{
    return "Norvask 基于嵌入式 Chromium 浏览器引擎（Qt WebEngine）开发，"
           "能完整捕获网页载入的数据地址，视频文件也不例外。\r\n"
           "\r\n"
           "免责声明：本软件只列出网页自己请求的资源地址及其大小，不下载、不保存任何资源内容。"
           "请只把它用于你有权访问的内容，遵守所在地的法律和网站的使用条款；"
           "因使用本软件而产生的任何后果由使用者自行承担，作者不承担任何责任。\r\n"
           "\r\n"
           "使用方法：\r\n"
           "1、设置要捕获的格式，多个格式之间用\"|\"隔开；\r\n"
           "2、输入要捕获的网址，点击\"打开\"，捕获到的项目会显示在\"筛选结果\"里；\r\n"
           "3、对结果进行排序（大文件多为视频）；\r\n"
           "4、如果常规结果里没有想要的视频，打开\"其他结果\"，按从大到小排序，"
           "排在前面的几项通常就是；\r\n"
           "5、把文件地址复制到浏览器或下载工具中使用。\r\n";
}

ByteBlock AboutPicture()
{
    // Each of these three returns a fresh copy of the embedded bytes; MainWindowDescription asks
    // for each one once.
    return EmbeddedBytes(kAboutPicture);
}
ByteBlock DonationPicture()
{
    return EmbeddedBytes(kDonationPicture);
}
ByteBlock ProgramIcon()
{
    return EmbeddedBytes(kProgramIcon);
}
