#!/usr/bin/env python3
"""Generates the regional wording tables (mainland <-> Taiwan words, Hong Kong forms).

    apt-get install -y python3-jieba
    python3 tools/gen_wording_tables.py --opencc tools/opencc-1.4.2 \\
        --frequencies /usr/lib/python3/dist-packages/jieba/dict.txt --out conversion/generated

With --check it writes nothing and fails when the committed files differ from what it would write.

The wording stage runs on Unicode text beside the script mapping, whose Traditional side is in
Taiwan forms (OpenCC's s2tw):
- to Taiwan (after Simplified -> Traditional, as OpenCC's s2twp): TWPhrases, keys and values in
  Taiwan forms;
- from Taiwan (before Traditional -> Simplified, as tw2sp): TWPhrasesRev, keys in standard and
  Taiwan forms, values in standard forms (the script mapping simplifies them);
- to Hong Kong (s2hk): Taiwan forms back to standard ones, then HKVariants / HKVariantsPhrases,
  with HKPhrases for --phrases;
- from Hong Kong (hk2s): HKVariantsRevPhrases / HKVariantsRev, with HKPhrasesRev for --phrases.

Each table holds, beside its replacements, words that stay as they are where they stand (信息素
holds 信息 but is not 資訊素) and claimants: jieba's words that overlap a key, with their weight,
and single characters with their weights, so that a key is replaced only where no likelier
reading has a word crossing it (conversion/wording/README.md). Sources are pinned by SHA-256 (gen_script_tables.py's pins plus
the files below); OpenCC 1.4.2 is Apache-2.0, jieba's dict.txt (python3-jieba 0.42.1-3) MIT.
"""

import argparse
import filecmp
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_script_tables as script  # noqa: E402

# The dictionary files this generator reads beyond those of the script tables (opencc@1.4.2).
script.PINNED_SHA256.update({
    "TWPhrasesRev.txt": "2c13969308cf4b9216cfb0145cefb9da96c5d0329a393850c2a63b341caaf4bd",
    "HKVariants.txt": "e5cd4345303224587102f2c9e4d2b67d2b7e349c6ce9152e4a118f4656cf7302",
    "HKVariantsPhrases.txt": "e23019c35405065d7ea174fe7487e0bde064b1af56532b3986033c9bb98e555c",
    "HKVariantsRevPhrases.txt": "35352aef4833c2631b2144bc85623cc44d5a09221dda9c32178ea024300d34d3",
    "HKPhrasesRev.txt": "081b5b8908b4f7217d1f6b3c11be21e02210b6753c2b0d8d6379fe21c1a40a20",
})

# See key_weight.
UNKNOWN_KEY_WEIGHT = 30
# A word 16 times rarer than a key (4 * log2 16 = 16 in weight) never reads better than the key:
# the characters beside them differ by far less.
CLAIMANT_RANGE = 16

# Words that stay as they are where they stand, though they hold a key (Simplified; written in the
# table's script by the generator). Each with why.
KEEP_TO_TAIWAN = {
    "信息素": "pheromone, not 'information': 資訊素 is wrong",
    "信息论": "information theory is 資訊理論 only as a whole; OpenCC has no entry, 信息 would "
              "give 資訊論, which no one writes",
    "质量数": "mass number in physics (質量數), not 'quality'",
    "质量守恒": "conservation of mass (質量守恆), not 'quality'",
    "质量块": "a mass in mechanics (質量塊), not 'quality'",
    "打印台": "an ink pad (打印臺), not a printing table",
    "中国网络电视台": "a name (CNTV): it is written as the broadcaster writes it",
    "中国互联网络信息中心": "a name (CNNIC): it is written as the centre writes it",
    # 文件 is a computer's file (檔案) and a paper document (文件 in Taiwan too).
    "份文件": "a document counted with 份 is paper, which Taiwan calls 文件 too; a file is 个",
    "政府文件": "a government's document (文件), not a file",
    "法律文件": "a legal document (文件), not a file",
    "官方文件": "an official document (文件), not a file",
    # 程序 is a program (程式) and a procedure (程序 in Taiwan too).
    "法律程序": "a legal procedure (程序), not a program",
    "诉讼程序": "proceedings at law (程序), not a program",
    "法定程序": "a procedure laid down by law (程序), not a program",
    "正当程序": "due process (程序), not a program",
    "程序正义": "procedural justice (程序正義), not a program",
    # 支持 is to support a feature (支援) and to back someone (支持 in Taiwan too).
    "菠萝包": "a pineapple bun, 菠蘿麵包 in Taiwan too (菠萝 alone is 鳳梨)",
    "菠萝面包": "as 菠萝包",
    "支持者": "a supporter (支持者): backing, not technical support",
    "支持率": "an approval rating (支持率), not technical support",
    # 窗口 is a window on screen (視窗) and a service counter (窗口 in Taiwan too).
    "服务窗口": "a service counter (窗口), not a window on screen",
    "窗口期": "a window period (窗口期), not a window on screen",
}
KEEP_FROM_TAIWAN = {
    "份文件": "as to Taiwan: a paper document, the mainland's 文件 too, not 文档",
    "政府文件": "as to Taiwan: a document, 文件 on the mainland too",
    "法律文件": "as to Taiwan",
    "官方文件": "as to Taiwan",
    "法律程序": "a legal procedure, 程序 on the mainland too, not 进程 (a process)",
    "诉讼程序": "as 法律程序",
    "法定程序": "as 法律程序",
    "正当程序": "as 法律程序",
    "公车私用": "official cars put to private use: 公车 is not a bus here",
    "凤梨酥": "a pineapple cake, 凤梨酥 on the mainland too (凤梨 alone is 菠萝)",
}
# Replacements OpenCC lacks or gets wrong (Simplified key, Taiwan value), each with why. Taken
# before OpenCC's entry of the same key.
ADD_TO_TAIWAN = {
    # Computing words of Taiwan's software and documentation.
    "配置文件": ("設定檔", "a configuration file; OpenCC gives 配置檔案"),
    "头文件": ("標頭檔", "a header file; OpenCC gives 標頭檔案"),
    "日志文件": ("記錄檔", "a log file"),
    "文本文件": ("文字檔", "a text file (Taiwan's 文字 is the mainland's 文本)"),
    "纯文本": ("純文字", "plain text"),
    "文本框": ("文字方塊", "a text box of a dialog"),
    "文本编辑器": ("文字編輯器", "a text editor"),
    "网线": ("網路線", "a network cable"),
    "网卡": ("網路卡", "a network card; OpenCC gives 網絡卡, the Hong Kong word"),
    "局域网": ("區域網路", "a local area network; OpenCC gives 區域網"),
    "网络协议": ("網路協定", "a network protocol; 协议 alone is also an agreement (協議)"),
    "通信协议": ("通訊協定", "a communication protocol, as 网络协议"),
    "传输协议": ("傳輸協定", "a transfer protocol, as 网络协议"),
    "客户端": ("用戶端", "a client in software"),
    "返回值": ("回傳值", "a function's return value"),
    "二进制": ("二進位", "binary; OpenCC gives 二進位制 (from 進制), Taiwan writes 二進位"),
    "八进制": ("八進位", "octal, as 二进制"),
    "十进制": ("十進位", "decimal, as 二进制"),
    "十六进制": ("十六進位", "hexadecimal, as 二进制"),
    "栈溢出": ("堆疊溢位", "a stack overflow; 栈 alone is also an inn (客栈) or a shed"),
    "调用栈": ("呼叫堆疊", "a call stack, as 栈溢出"),
    "软件包": ("套件", "a software package (Debian's and Python's Taiwan pages: 套件)"),
    "包管理器": ("套件管理員", "a package manager"),
    "软件包管理器": ("套件管理員", "a package manager"),
    "菜单栏": ("選單列", "a menu bar (Taiwan's 列, the mainland's 栏)"),
    "工具栏": ("工具列", "a toolbar, as 菜单栏"),
    "状态栏": ("狀態列", "a status bar, as 菜单栏"),
    "任务栏": ("工作列", "the taskbar"),
    "标题栏": ("標題列", "a title bar, as 菜单栏"),
    "地址栏": ("網址列", "a browser's address bar"),
    "斜杠": ("斜線", "a slash"),
    "反斜杠": ("反斜線", "a backslash"),
    "云计算": ("雲端運算", "cloud computing; OpenCC 1.4.2 gives 雲端計算"),
    "分区表": ("分割表", "a disk's partition table; 分区 alone is also a district"),
    "磁盘分区": ("磁碟分割區", "a disk partition, as 分区表"),
    "只读文件": ("唯讀檔案", "a read-only file; 只读 alone is also 'only reads' (只读小说)"),
    "只读模式": ("唯讀模式", "read-only mode, as 只读文件"),
    "父类": ("父類別", "a parent class in programming"),
    "基类": ("基底類別", "a base class in programming"),
    "派生类": ("衍生類別", "a derived class in programming"),
    "电子表格": ("試算表", "a spreadsheet"),
    "单元格": ("儲存格", "a spreadsheet's cell"),
    "幻灯片": ("投影片", "a slide (of a presentation)"),
    "帮助文档": ("說明文件", "help documentation"),
    "移动硬盘": ("外接硬碟", "an external hard disk; OpenCC gives 行動硬碟, which no one says"),
    "智能手机": ("智慧型手機", "a smartphone; OpenCC gives 智慧手機"),
    "数码相机": ("數位相機", "a digital camera"),
    "数码产品": ("數位產品", "digital products"),
    "单击": ("按一下", "to click (Microsoft's Taiwan pages: 按一下)"),
    "双击": ("按兩下", "to double-click, as 单击"),
    # 通过 is 'by means of' (透過 in Taiwan) and 'to pass' (通過 in Taiwan too): only before a verb
    # of doing something is it the first.
    "通过使用": ("透過使用", "by using"),
    "通过调用": ("透過呼叫", "by calling (a function)"),
    "通过设置": ("透過設定", "by setting"),
    "通过指定": ("透過指定", "by giving (an option)"),
    "通过修改": ("透過修改", "by changing"),
    "通过执行": ("透過執行", "by running"),
    # Taiwan writes 帳 in accounts; 賬 is the form the script mapping gives.
    "账号": ("帳號", "an account name: Taiwan writes 帳"),
    "账户": ("帳戶", "an account, as 账号"),
    "账单": ("帳單", "a bill, as 账号"),
    "宣布": ("宣布", "to announce: Taiwan's standard form is 宣布; 宣佈 is the script mapping's"),
    "公布": ("公布", "to make public, as 宣布"),
    "报道": ("報導", "a news report: Taiwan's standard form is 報導"),
    "磁盘分区表": ("磁碟分割表", "a disk's partition table, not 磁碟分割區表"),
    "发布": ("發布", "to publish, to announce: OpenCC gives 釋出, which is only a software "
                     "release; Taiwan's standard form is 發布"),
    # Everyday words.
    "公交车": ("公車", "a bus"),
    "摩托车": ("機車", "a motorcycle or scooter"),
    "土豆": ("馬鈴薯", "a potato (Taiwan's 土豆 is a peanut)"),
    "西红柿": ("番茄", "a tomato"),
    "菠萝": ("鳳梨", "a pineapple"),
    "猕猴桃": ("奇異果", "a kiwifruit"),
    "三文鱼": ("鮭魚", "salmon"),
    "酸奶": ("優格", "yogurt"),
    "快餐": ("速食", "fast food"),
    "便利店": ("便利商店", "a convenience store"),
    "充电宝": ("行動電源", "a power bank"),
    "台球": ("撞球", "billiards"),
    "乒乓球": ("桌球", "table tennis"),
    "洗发水": ("洗髮精", "shampoo"),
    "创可贴": ("OK繃", "a sticking plaster"),
    "小区": ("社區", "a residential estate"),
    "物业费": ("管理費", "a building's service charge"),
    # News: names as Taiwan's press writes them, and public words.
    "悉尼": ("雪梨", "Sydney"),
    "澳大利亚": ("澳洲", "Australia"),
    "布什": ("布希", "Bush"),
    "普京": ("普丁", "Putin"),
    "马克龙": ("馬克宏", "Macron"),
    "新闻发布会": ("記者會", "a press conference"),
    "国内生产总值": ("國內生產毛額", "gross domestic product"),
    "宇航员": ("太空人", "an astronaut"),
    "航天员": ("太空人", "an astronaut (航天 alone is 航太)"),
    "航天": ("航太", "spaceflight, aerospace"),
    "导弹": ("飛彈", "a missile"),
    "可持续发展": ("永續發展", "sustainable development"),
}
# Replacements OpenCC lacks (Simplified key, Simplified value), each with why.
ADD_FROM_TAIWAN = {
    "程式码": ("代码", "Taiwan's 程式碼 is the mainland's 代码; OpenCC gives 程序码"),
    "原始码": ("源代码", "Taiwan's 原始碼 is the mainland's 源代码"),
    "透过": ("通过", "'by means of': Taiwan's 透過 is the mainland's 通过; OpenCC 1.4.2 lacks it"),
    "预设": ("默认", "a default (setting): OpenCC lists 預設 itself first, but the mainland's "
                     "word is 默认 (jieba: 224 against 64 for 预设, 'preset')"),
    "预设值": ("默认值", "a default value, as 预设"),
    "介面": ("接口", "an interface of software or hardware: OpenCC lists 界面 first, which is a "
                     "user interface (使用者介面, 图形介面 below)"),
    "使用者介面": ("用户界面", "a user interface"),
    "图形介面": ("图形界面", "a graphical interface"),
    "图形使用者介面": ("图形用户界面", "a graphical user interface"),
    "命令列": ("命令行", "the command line; 列 is Taiwan's word for a row"),
    "外来键": ("外键", "a database's foreign key"),
    "串列埠": ("串口", "a serial port; OpenCC has 串列埠 only from 串行端口"),
    "二进位制": ("二进制", "binary: 二進位 is itself a word (binary digit), which would claim 進位制"),
    "八进位制": ("八进制", "octal, as 二进位制"),
    "十进位制": ("十进制", "decimal, as 二进位制"),
    "十六进位制": ("十六进制", "hexadecimal: 十六進位 is a word of its own, as 二进位制"),
    "型别": ("类型", "a type in programming; OpenCC has only 類型 -> 型別"),
    # Taiwan's 文字 is 'text' where the mainland says 文本, but 文字 'writing, characters' is a
    # mainland word too: only the compounds of computing are converted.
    "文字档": ("文本文件", "a text file"),
    "文字档案": ("文本文件", "a text file"),
    "纯文字": ("纯文本", "plain text"),
    "文字编辑": ("文本编辑", "text editing (文字编辑器: a text editor)"),
    "文字格式": ("文本格式", "text format"),
    "文字模式": ("文本模式", "text mode"),
    "文字输入": ("文本输入", "text input"),
    "文字输出": ("文本输出", "text output"),
    # Computing words, the reverse of ADD_TO_TAIWAN's where the Taiwan word has no other meaning.
    "设定档": ("配置文件", "a configuration file; OpenCC gives 设置档"),
    "标头档": ("头文件", "a header file"),
    "记录档": ("日志文件", "a log file"),
    "文字档": ("文本文件", "a text file"),
    "文字方块": ("文本框", "a text box; OpenCC gives 文本方块"),
    "网路线": ("网线", "a network cable"),
    "网路卡": ("网卡", "a network card; OpenCC gives 网络卡"),
    "区域网路": ("局域网", "a local area network; OpenCC gives 局域网路"),
    "网路协定": ("网络协议", "a network protocol"),
    "通讯协定": ("通信协议", "a communication protocol"),
    "传输协定": ("传输协议", "a transfer protocol"),
    "连接埠": ("端口", "a port; OpenCC gives 连接端口"),
    "用户端": ("客户端", "a client in software"),
    "回传值": ("返回值", "a return value"),
    "传回值": ("返回值", "a return value"),
    "二进位": ("二进制", "binary"),
    "二进位档": ("二进制文件", "a binary file"),
    "八进位": ("八进制", "octal"),
    "十进位": ("十进制", "decimal"),
    "十六进位": ("十六进制", "hexadecimal"),
    "储存库": ("仓库", "a repository; OpenCC gives 保存库"),
    "相依性": ("依赖", "a dependency"),
    "外挂程式": ("插件", "a plug-in; OpenCC gives 插件程序"),
    "套件管理员": ("软件包管理器", "a package manager"),
    "套件管理程式": ("软件包管理器", "a package manager"),
    "终端机": ("终端", "a terminal"),
    "选单列": ("菜单栏", "a menu bar"),
    "工具列": ("工具栏", "a toolbar"),
    "状态列": ("状态栏", "a status bar"),
    "工作列": ("任务栏", "the taskbar"),
    "标题列": ("标题栏", "a title bar"),
    "网址列": ("地址栏", "a browser's address bar"),
    "云端运算": ("云计算", "cloud computing"),
    "分割表": ("分区表", "a partition table"),
    "分割区": ("分区", "a disk partition"),
    "唯读": ("只读", "read-only"),
    "父类别": ("父类", "a parent class"),
    "子类别": ("子类", "a subclass"),
    "基底类别": ("基类", "a base class"),
    "衍生类别": ("派生类", "a derived class"),
    "前置处理": ("预处理", "preprocessing"),
    "试算表": ("电子表格", "a spreadsheet"),
    "储存格": ("单元格", "a spreadsheet's cell; OpenCC gives 保存格"),
    "投影片": ("幻灯片", "a slide; OpenCC gives 投视频 (影片 -> 视频)"),
    "开放原始码": ("开源", "open source; OpenCC gives 开放原代码"),
    "萤幕截图": ("屏幕截图", "a screenshot; OpenCC gives 屏幕截屏"),
    "触控萤幕": ("触摸屏", "a touch screen"),
    "外接硬碟": ("移动硬盘", "an external hard disk"),
    "智慧型手机": ("智能手机", "a smartphone; OpenCC gives 智能型手机"),
    "数位相机": ("数码相机", "a digital camera; OpenCC gives 数字相机"),
    "按两下": ("双击", "to double-click"),
    "储存空间": ("存储空间", "storage space; OpenCC gives 保存空间"),
    # The mainland writes 账 in accounts (帳 and 賬 both simplify to 帐 otherwise).
    "帐号": ("账号", "an account name"),
    "帐户": ("账户", "an account"),
    "帐单": ("账单", "a bill"),
    # Everyday words.
    "公车": ("公交车", "a bus (the mainland's 公车 is an official car)"),
    "机车": ("摩托车", "a motorcycle or scooter (the mainland's 机车 is a locomotive)"),
    "凤梨": ("菠萝", "a pineapple"),
    "奇异果": ("猕猴桃", "a kiwifruit"),
    "优格": ("酸奶", "yogurt"),
    "外送": ("外卖", "food delivered"),
    "速食店": ("快餐店", "a fast-food restaurant (速食面 is a mainland word too)"),
    "便利商店": ("便利店", "a convenience store"),
    "行动电源": ("充电宝", "a power bank"),
    "撞球": ("台球", "billiards"),
    "桌球": ("乒乓球", "table tennis (the mainland's 桌球 is billiards)"),
    "洗发精": ("洗发水", "shampoo"),
    "面纸": ("纸巾", "a tissue"),
    "OK绷": ("创可贴", "a sticking plaster"),
    "捷运": ("地铁", "a metro"),
    # News.
    "普丁": ("普京", "Putin"),
    "马克宏": ("马克龙", "Macron"),
    "国内生产毛额": ("国内生产总值", "gross domestic product"),
    "太空人": ("宇航员", "an astronaut"),
    "太空船": ("飞船", "a spacecraft"),
    "航太": ("航天", "spaceflight, aerospace"),
    "飞弹": ("导弹", "a missile"),
    "永续发展": ("可持续发展", "sustainable development"),
    "北韩": ("朝鲜", "North Korea"),
    "报导": ("报道", "a news report: the mainland's standard form is 报道"),
    "南韩": ("韩国", "South Korea"),
}
# OpenCC entries left out, by key (Traditional, as in OpenCC's file), each with why.
EXCLUDE_TO_TAIWAN = {
    "質量": "mass (physics) as often as quality; 品質 is right only for the second",
    "分區": "a district or zone as often as a disk partition; Taiwan's partition is 分割區, not "
            "分割槽 (磁盘分区 and 分区表 are curated)",
    "權限": "Taiwan writes 權限 (a permission) too; 許可權 is rare",
    "命名空間": "Taiwan's documentation writes 命名空間 for a namespace; 名稱空間 is the older word",
}
EXCLUDE_FROM_TAIWAN = {
    "品質": "品质 is a mainland word too (character, quality of goods)",
    "名字空間": "名字空间 is a mainland word for a namespace as well as 命名空间",
    "複製": "复制 is the mainland's word for to copy; 拷贝 is colloquial",
}


def longest_first(phrases, characters):
    """OpenCC's segment conversion (gen_script_tables.convert_longest_first) with the longest
    phrase computed once."""
    longest = max((len(k) for k in phrases), default=1)
    return lambda text: script.convert_longest_first(text, phrases, characters, longest)


class Forms:
    """The conversions between scripts and regional forms the tables are composed of."""

    def __init__(self, directory):
        def load(name):
            return script.read_dictionary(os.path.join(directory, name + ".txt"))

        def table(name):
            return load(name)[0]

        self.tw_phrases = table("TWPhrases")
        self.tw_phrases_rev = table("TWPhrasesRev")
        self.hk_phrases = table("HKPhrases")
        self.hk_phrases_rev = table("HKPhrasesRev")
        self.hk_variants_phrases = table("HKVariantsPhrases")
        self.hk_variants_rev_phrases = table("HKVariantsRevPhrases")
        tw_variants, tw_preferences = load("TWVariants")
        hk_variants, hk_preferences = load("HKVariants")
        self.tw_variants = tw_variants
        self.hk_variants = hk_variants
        self.hk_variants_rev = script.reverse_dictionary(hk_variants, hk_preferences)
        tw_variants_rev = script.reverse_dictionary(tw_variants, tw_preferences)
        self.to_tw = longest_first(table("TWVariantsPhrases"), tw_variants)
        self.tw_variants_rev = tw_variants_rev
        self.tw_variants_rev_phrases = table("TWVariantsRevPhrases")
        self.from_tw = longest_first(self.tw_variants_rev_phrases, tw_variants_rev)
        self.to_hk = longest_first(self.hk_variants_phrases, hk_variants)
        self.from_hk = longest_first(self.hk_variants_rev_phrases, self.hk_variants_rev)
        st_characters = table("STCharacters")
        st_phrases = table("STPhrases")
        # Characters OpenCC writes only in Simplified text: their one candidate is another one.
        self.simplified_only = {k for k, v in st_characters.items() if len(k) == 1 and v == [v[0]]
                                and v[0] != k}
        self.s2t = longest_first(st_phrases, st_characters)
        self.t2s = longest_first(table("TSPhrases"), table("TSCharacters"))

    def taiwan(self, simplified):
        return self.to_tw(self.s2t(simplified))


class Table:
    """One direction's entries: key -> (value or None for a claimant, weight)."""

    def __init__(self):
        self.entries = {}

    def replace(self, key, value, weight):
        if key and key != value and key not in self.entries:
            self.entries[key] = (value, weight)

    def keep(self, key, weight):
        self.entries[key] = (key, weight)

    def claimants(self, words):
        """Adds the words (text -> weight) that overlap a replaced key at one of its ends: a
        reading of the text with one of them may be likelier than one with the key."""
        by_prefix = {}
        by_suffix = {}
        for word, weight in words.items():
            for n in range(1, min(len(word), 8)):
                by_prefix.setdefault(word[:n], []).append(word)
                by_suffix.setdefault(word[-n:], []).append(word)
        found = {}
        for key, (value, weight) in self.entries.items():
            if value == key:
                continue
            for split in range(1, len(key)):
                for word in by_prefix.get(key[split:], []) + by_suffix.get(key[:split], []):
                    if words[word] >= weight - CLAIMANT_RANGE and word not in self.entries:
                        found[word] = words[word]
        for word, weight in found.items():
            self.entries[word] = (None, weight)


def weight_of(frequencies, simplified):
    return script.phrase_weight(frequencies, simplified)


def key_weight(frequencies, simplified):
    """A key's weight; one jieba does not know (有损压缩, most of OpenCC's terms) is taken as a
    word seen about 150 times in jieba's 60 million, a rare but real one."""
    return weight_of(frequencies, simplified) or UNKNOWN_KEY_WEIGHT


def taiwan_words(forms, frequencies):
    """jieba's words of two or more characters in Taiwan forms, with their weights (the heavier
    where two words meet in one form)."""
    words = {}
    for word in frequencies:
        if len(word) < 2:
            continue
        traditional = forms.taiwan(word)
        weight = weight_of(frequencies, word)
        if weight > words.get(traditional, 0):
            words[traditional] = weight
    return words


def character_weights(forms, frequencies):
    """jieba's single characters in Taiwan forms with their weights (the heavier where two
    characters meet in one form): the reading of a text left over beside a word."""
    weights = {}
    for char, count in frequencies.items():
        if len(char) != 1:
            continue
        traditional = forms.taiwan(char)
        weight = weight_of(frequencies, char)
        if len(traditional) == 1 and weight > weights.get(traditional, 0):
            weights[traditional] = weight
    table = Table()
    for char, weight in weights.items():
        table.entries[char] = (None, weight)
    return table


def to_taiwan(forms, frequencies, words):
    table = Table()
    for simplified, reason in KEEP_TO_TAIWAN.items():
        table.keep(forms.taiwan(simplified), key_weight(frequencies, simplified))
    for simplified, (taiwan, reason) in ADD_TO_TAIWAN.items():
        table.replace(forms.taiwan(simplified), taiwan, key_weight(frequencies, simplified))
    for key, values in forms.tw_phrases.items():
        if key in EXCLUDE_TO_TAIWAN:
            continue
        # A few of OpenCC's Taiwan words are written with a Simplified character (魏韵芝,
        # 类别範本); the text they would go into is Traditional, so they are left out.
        if any(c in forms.simplified_only for c in values[0]):
            continue
        weight = key_weight(frequencies, forms.t2s(key))
        table.replace(forms.to_tw(key), forms.to_tw(values[0]), weight)
    table.claimants(words)
    return table


def hong_kong_characters(forms):
    """Taiwan forms -> Hong Kong forms, character by character: back to the standard form
    (TWVariantsRev's first: 著 -> 着, the phrases that keep 著 come from TWVariantsRevPhrases),
    then HKVariants."""
    pairs = {}
    for taiwan, standards in forms.tw_variants_rev.items():
        hk = forms.hk_variants.get(standards[0], [standards[0]])[0]
        if len(taiwan) == 1 and hk != taiwan:
            pairs[taiwan] = hk
    for standard, values in forms.hk_variants.items():
        taiwan = forms.to_tw(standard)
        if len(standard) == 1 and values[0] != taiwan:
            pairs.setdefault(taiwan, values[0])
    return pairs


def to_hong_kong(forms, phrases):
    table = Table()
    if phrases:
        for key, values in forms.hk_phrases.items():
            table.replace(forms.to_tw(key), forms.to_hk(values[0]), 255)
    for key, values in forms.hk_variants_phrases.items():
        table.replace(forms.to_tw(key), values[0], 255)
    # Taiwan forms back to standard ones where the phrase decides (著名 keeps 著), in Hong Kong
    # forms; a phrase that stays as it is is kept whole so that its characters are not mapped.
    for key, values in forms.tw_variants_rev_phrases.items():
        hk = forms.to_hk(values[0])
        if hk == key:
            table.keep(key, 255)
        else:
            table.replace(key, hk, 255)
    for taiwan, hk in hong_kong_characters(forms).items():
        table.replace(taiwan, hk, 255)
    return table


def from_taiwan(forms, frequencies, words):
    table = Table()
    for simplified in KEEP_FROM_TAIWAN:
        for key in {forms.s2t(simplified), forms.taiwan(simplified)}:
            table.keep(key, key_weight(frequencies, simplified))
    for simplified, (mainland, reason) in ADD_FROM_TAIWAN.items():
        weight = key_weight(frequencies, mainland)
        for key in {forms.s2t(simplified), forms.taiwan(simplified)}:
            table.replace(key, forms.s2t(mainland), weight)
    for key, values in forms.tw_phrases_rev.items():
        if key in EXCLUDE_FROM_TAIWAN:
            continue
        value = values[0]
        weight = key_weight(frequencies, forms.t2s(value))
        for spelling in {key, forms.to_tw(key)}:
            table.replace(spelling, value, weight)
    table.claimants(words)
    return table


def from_hong_kong(forms, phrases):
    table = Table()
    if phrases:
        for key, values in forms.hk_phrases_rev.items():
            table.replace(key, forms.from_hk(values[0]), 255)
    for key, values in forms.hk_variants_rev_phrases.items():
        table.replace(key, values[0], 255)
    for hk, standards in forms.hk_variants_rev.items():
        if len(hk) == 1:
            table.replace(hk, standards[0], 255)
    return table


def c_string(text):
    if any(ord(c) < 0x20 for c in text):
        sys.exit("a wording key or value holds a control character: %r" % text)
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


TABLES = [
    # name in C++, what it is
    ("kToTaiwanPhrases", "mainland -> Taiwan wording, on Traditional text in Taiwan forms"),
    ("kToHongKong", "Taiwan forms -> Hong Kong forms"),
    ("kToHongKongPhrases", "Taiwan forms -> Hong Kong forms and wording"),
    ("kFromTaiwanPhrases", "Taiwan -> mainland wording, before Traditional -> Simplified"),
    ("kFromHongKong", "Hong Kong forms -> standard forms"),
    ("kFromHongKongPhrases", "Hong Kong forms and wording -> standard forms and mainland wording"),
    ("kCharacterWeights", "single characters (Taiwan forms) with their weights, no values"),
]

HEADER = """\
// Generated by tools/gen_wording_tables.py from OpenCC 1.4.2's dictionaries and
// jieba's word frequencies (see OPENCC-NOTICE.txt, JIEBA-NOTICE.txt). Do not edit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hanverto::wording_data {

// The tables and their index hold offsets into shared arrays, not pointers: read-only data the
// loader maps as it is, with nothing to relocate or build when the program starts.

// Every key and value of the tables, UTF-8, each ending in a NUL; a text used twice is there once.
extern const char kText[];
// Every key's code points, one key after another.
extern const char32_t kKeys[];
constexpr uint32_t kNoValue = 0xFFFFFFFF;

// A key's code points in kKeys.
struct Key {
  uint32_t from;
  uint32_t length;
  const char32_t* data() const { return kKeys + from; }
  size_t size() const { return length; }
};

// key -> value; value (an offset into kText) kNoValue: a claimant only (a word that keeps a
// lighter key from being replaced where it overlaps it); value equal to key: a word that stays as
// it is. weight: 1 + 4 * log2 of jieba's count, 0 unknown; 255: taken wherever it matches, never
// claimed. A table's rows are sorted by key, code point by code point.
struct Row {
  Key key;
  uint32_t text;  // the key in kText
  uint32_t value;
  uint16_t valueBytes;
  uint8_t weight;
};
// The rows of all tables, one table after the other; then, of each table again, the rows with a
// value (which a replacement is looked for among).
extern const Row kRows[];
// Per row, its key's second code point (0 for a key of one): the code points that narrowing the
// keys of a group reads most, side by side.
extern const char32_t kSecondChars[];

// The rows of an index whose keys start with one code point: kRows[begin..end), and the lengths
// of those keys (bit m: a key of m code points).
struct Group {
  uint32_t begin;
  uint32_t end;
  uint32_t lengths;
};
extern const Group kGroups[];

// First code points below this have a group.
constexpr char32_t kFirstCharLimit = 0x30000;
// A bit per first code point, 64 to a word: bits[c % 64] of word c / 64 is set when c has a group,
// which is kGroups[before + the bits set below it in the word].
struct FirstChars {
  uint64_t bits;
  uint32_t before;
};
constexpr size_t kFirstCharWords = kFirstCharLimit / 64;
extern const FirstChars kFirstChars[];

// A row read: its key and value as texts (value nullptr: a claimant only).
struct Entry {
  const char* key;
  const char* value;
  uint8_t weight;
};

// A table: size rows from kRows[entries.first], entries[k] reads the k-th of them; the first code
// points of its keys at kFirstChars[firstChars], of its keys with a value at
// kFirstChars[replacingFirstChars]; its longest key in code points.
struct Table {
  struct Entries {
    uint32_t first;
    Entry operator[](size_t k) const {
      const Row& row = kRows[first + k];
      return {kText + row.text, row.value == kNoValue ? nullptr : kText + row.value, row.weight};
    }
  };
  Entries entries;
  size_t size;
  uint32_t firstChars;
  uint32_t replacingFirstChars;
  uint32_t longest;
};

"""

FIRST_CHAR_LIMIT = 0x30000
MAX_KEY = 31


def write(out_dir, tables):
    header = os.path.join(out_dir, "wording_tables.h")
    with open(header, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER)
        for name, what in TABLES:
            out.write("// %s\nextern const Table %s;\n" % (what, name))
        out.write("\n}  // namespace hanverto::wording_data\n")
    # Each text once, in the order the rows first name it; each key's code points once likewise.
    offsets, texts, size = {}, [], 0
    key_offsets, keys, key_size = {}, [], 0

    def offset_of(text):
        nonlocal size
        if text not in offsets:
            offsets[text] = size
            texts.append(text)
            size += len(text.encode("utf-8")) + 1
        return offsets[text]

    def key_of(key):
        nonlocal key_size
        if key not in key_offsets:
            key_offsets[key] = key_size
            keys.append(key)
            key_size += len(key)
        return key_offsets[key]

    rows, groups, first_chars, spans = [], [], [], []

    def index(keys_in_order, row_of):
        """Appends the groups and first-character bits of rows (row_of(key): its row index)."""
        before = len(groups)
        bits = [0] * (FIRST_CHAR_LIMIT // 64)
        group_at = {}
        for key in keys_in_order:
            first = ord(key[0])
            if first not in group_at:
                group_at[first] = len(groups)
                groups.append([row_of[key], row_of[key], 0])
                bits[first // 64] |= 1 << (first % 64)
            group = groups[group_at[first]]
            group[1] = row_of[key] + 1
            group[2] |= 1 << len(key)
        at = len(first_chars)
        for word in bits:
            first_chars.append((word, before))
            before += bin(word).count("1")
        return at

    def add_row(key, value, weight):
        value_bytes = 0 if value is None else len(value.encode("utf-8"))
        if value_bytes > 0xFFFF:
            sys.exit("wording value too long: %r" % value)
        rows.append((key_of(key), len(key), offset_of(key),
                     "kNoValue" if value is None else offset_of(value), value_bytes, weight))
        return len(rows) - 1

    ordered = {}
    for name, _ in TABLES:
        entries = tables[name].entries
        ordered[name] = sorted(entries)
        for key in ordered[name]:
            if not 0 < len(key) <= MAX_KEY or ord(key[0]) >= FIRST_CHAR_LIMIT:
                sys.exit("wording key out of range: %r" % key)
            if name == "kCharacterWeights" and len(key) != 1:
                sys.exit("a character weight's key is not one character: %r" % key)
    main_rows = {}
    for name, _ in TABLES:
        entries = tables[name].entries
        main_rows[name] = {key: add_row(key, *entries[key]) for key in ordered[name]}
    for name, _ in TABLES:
        entries = tables[name].entries
        replacing = [key for key in ordered[name] if entries[key][0] is not None]
        replacing_rows = {key: add_row(key, *entries[key]) for key in replacing}
        keys_of_table = ordered[name]
        spans.append((name, main_rows[name][keys_of_table[0]], len(keys_of_table),
                      index(keys_of_table, main_rows[name]), index(replacing, replacing_rows),
                      max(len(k) for k in keys_of_table)))
    keys_text = "".join(keys)
    if size >= 0xFFFFFFFF or key_size >= 0xFFFFFFFF:
        sys.exit("the wording text outgrows 32-bit offsets")
    source = os.path.join(out_dir, "wording_tables.cpp")
    with open(source, "w", encoding="utf-8", newline="\n") as out:
        out.write("// Generated by tools/gen_wording_tables.py. Do not edit.\n"
                  '#include "conversion/generated/wording_tables.h"\n\n'
                  "namespace hanverto::wording_data {\n\n")
        # One literal a text, each with its NUL: adjacent literals join after their escapes are
        # read, so a text starting with a digit does not extend the \0 before it.
        out.write("const char kText[] =\n")
        for text in texts:
            out.write("    %s \"\\0\"\n" % c_string(text))
        out.write("    ;\n\nconst char32_t kKeys[] =\n")
        for key in keys:
            out.write("    U%s\n" % c_string(key))
        out.write("    ;\n\nconst char32_t kSecondChars[] =")
        for k in range(0, len(rows), 32):
            out.write("\n    U\"")
            for row in rows[k:k + 32]:
                second = keys_text[row[0] + 1] if row[1] > 1 else None
                # A NUL ends its literal, so that a digit after it does not extend its escape.
                out.write('\\0" U"' if second is None else c_string(second)[1:-1])
            out.write('"')
        out.write(";\n\nconst Row kRows[] = {\n")
        for row in rows:
            out.write("    {{%d, %d}, %d, %s, %d, %d},\n" % row)
        out.write("};\n\nconst Group kGroups[] = {\n")
        for group in groups:
            out.write("    {%d, %d, 0x%X},\n" % tuple(group))
        out.write("};\n\nconst FirstChars kFirstChars[] = {\n")
        for k in range(0, len(first_chars), 4):
            out.write("   " + "".join(" {0x%X, %d}," % fc for fc in first_chars[k:k + 4]) + "\n")
        out.write("};\n\n")
        for span in spans:
            out.write("const Table %s{{%d}, %d, %d, %d, %d};\n" % span)
        out.write("\n}  // namespace hanverto::wording_data\n")
    return ["wording_tables.h", "wording_tables.cpp"]


def generate(args, out_dir):
    frequencies = script.read_frequencies(args.frequencies)
    forms = Forms(args.opencc)
    words = taiwan_words(forms, frequencies)
    tables = {
        "kToTaiwanPhrases": to_taiwan(forms, frequencies, words),
        "kToHongKong": to_hong_kong(forms, phrases=False),
        "kToHongKongPhrases": to_hong_kong(forms, phrases=True),
        "kFromTaiwanPhrases": from_taiwan(forms, frequencies, words),
        "kFromHongKong": from_hong_kong(forms, phrases=False),
        "kFromHongKongPhrases": from_hong_kong(forms, phrases=True),
        "kCharacterWeights": character_weights(forms, frequencies),
    }
    return write(out_dir, tables)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--opencc", required=True)
    parser.add_argument("--frequencies", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if not args.check:
        generate(args, args.out)
        return
    with tempfile.TemporaryDirectory() as tmp:
        stale = [f for f in generate(args, tmp)
                 if not filecmp.cmp(os.path.join(tmp, f), os.path.join(args.out, f),
                                    shallow=False)]
    if stale:
        sys.exit("conversion/generated/%s not what tools/gen_wording_tables.py writes; regenerate"
                 % ", ".join(stale))
    print("generated wording tables are current")


if __name__ == "__main__":
    main()
