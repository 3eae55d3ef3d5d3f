#!/usr/bin/env python3
"""Writes the locale tables that the program carries for its 181 languages:

  base/text/LocaleTables.cpp        the locale table: id, code, ISO language,
                                    country, native name and English name
  base/datetime/MonthNameTables.cpp the twelve stand-alone (nominative) month
                                    names of every language with date patterns

Input is glibc's locale sources as Debian's `locales` package installs them
(/usr/share/i18n/locales): LC_IDENTIFICATION (English language and territory
names), LC_ADDRESS (the language's and the country's own names) and LC_TIME
(alt_mon, the nominative months, where a language has it; mon otherwise).

The codes, ids and order of the rows are fixed by the program (catalogue file
names and stored language ids depend on them) and are listed below, together
with the rows whose texts are fixed by hand.  A few languages are missing from
glibc altogether (Romansh and four Sami languages, Inuktitut in Latin
letters); their texts are written below.  Bosnian and Azeri in Cyrillic
letters are transliterated from the Latin glibc data.

The tool prints every fixed row whose text differs from what the locale
sources give, so that a newer glibc can be checked against the table.

    tools/gen_locale_tables.py [--locales DIR] [--root DIR]

The output is committed; the build never runs this.
"""
import argparse
import os
import re
import sys
import unicodedata

# ---------------------------------------------------------------------------
# The rows, in table order (row 0, the empty row, is added when writing).

ROWS = [
    ('en_US', 1033), ('ru_RU', 1049), ('de_DE', 1031), ('pt_PT', 2070), ('es_ES', 1034),
    ('ar_SA', 1025), ('sk_SK', 1051), ('ro_RO', 1048), ('hu_HU', 1038), ('uk_UA', 1058),
    ('be_BE', 1059), ('th_TH', 1054), ('tr_TR', 1055), ('fa_IR', 1065), ('nl_NL', 1043),
    ('fr_FR', 1036), ('mn_MN', 1104), ('bg_BG', 1026), ('cs_CZ', 1029), ('pl_PL', 1045),
    ('de_AT', 3079), ('az_Latn_AZ', 1068), ('sq_AL', 1052), ('ca_ES', 1027), ('nl_BE', 2067),
    ('fr_BE', 2060), ('bs_Latn_BA', 5146), ('sr_Cyrl_BA', 7194), ('sr_Latn_BA', 6170),
    ('hr_BA', 4122), ('el_GR', 1032), ('ka_GE', 1079), ('da_DK', 1030), ('ga_IE', 2108),
    ('is_IS', 1039), ('it_IT', 1040), ('kk_KZ', 1087), ('lv_LV', 1062), ('lt_LT', 1063),
    ('de_LI', 5127), ('lb_LU', 1134), ('de_LU', 4103), ('fr_LU', 5132), ('mt_MT', 1082),
    ('fr_MC', 6156), ('nb_NO', 1044), ('nn_NO', 2068), ('mk_MK', 1071), ('sr_Cyrl_SP', 3098),
    ('sr_Latn_SP', 2074), ('sl_SI', 1060), ('fi_FI', 1035), ('hr_HR', 1050), ('fr_CH', 4108),
    ('de_CH', 2055), ('it_CH', 2064), ('rm_CH', 1047), ('sv_SE', 1053), ('et_EE', 1061),
    ('af_ZA', 1078), ('am_ET', 1118), ('ar_AE', 14337), ('ar_BH', 15361), ('ar_DZ', 5121),
    ('ar_EG', 3073), ('ar_IQ', 2049), ('ar_JO', 11265), ('ar_KW', 13313), ('ar_LB', 12289),
    ('ar_LY', 4097), ('ar_MA', 6145), ('ar_OM', 8193), ('ar_QA', 16385), ('ar_SY', 10241),
    ('ar_TN', 7169), ('ar_YE', 9217), ('as_IN', 1101), ('az_Cyrl_AZ', 2092), ('bn_BD', 2117),
    ('bn_IN', 1093), ('bs_Cyrl_BA', 8218), ('cy_GB', 1106), ('div_MV', 1125), ('en_029', 9225),
    ('en_AU', 3081), ('en_BZ', 10249), ('en_CA', 4105), ('en_GB', 2057), ('en_IE', 6153),
    ('en_JM', 8201), ('en_NZ', 5129), ('en_PH', 13321), ('en_TT', 11273), ('en_ZA', 7177),
    ('en_ZW', 12297), ('es_AR', 11274), ('es_BO', 16394), ('es_CL', 13322), ('es_CO', 9226),
    ('es_CR', 5130), ('es_DO', 7178), ('es_EC', 12298), ('es_GT', 4106), ('es_HN', 18442),
    ('es_MX', 2058), ('es_NI', 19466), ('es_PA', 6154), ('es_PE', 10250), ('es_PR', 20490),
    ('es_PY', 15370), ('es_SV', 17418), ('es_UY', 14346), ('es_VE', 8202), ('eu_ES', 1069),
    ('fil_PH', 1124), ('fo_FO', 1080), ('fr_CA', 3084), ('gl_ES', 1110), ('gu_IN', 1095),
    ('ha_Latn_NG', 1128), ('he_IL', 1037), ('hi_IN', 1081), ('hy_AM', 1067), ('id_ID', 1057),
    ('ig_NG', 1136), ('iu_Latn_CA', 2141), ('ja_JP', 1041), ('km_KH', 1107), ('kn_IN', 1099),
    ('ko_KR', 1042), ('kok_IN', 1111), ('ky_KG', 1088), ('lo_LA', 1108), ('mi_NZ', 1153),
    ('ml_IN', 1100), ('mr_IN', 1102), ('ms_BN', 2110), ('ms_MY', 1086), ('ne_NP', 1121),
    ('nso_ZA', 1132), ('or_IN', 1096), ('pa_IN', 1094), ('ps_AF', 1123), ('pt_BR', 1046),
    ('quz_BO', 1131), ('quz_EC', 2155), ('quz_PE', 3179), ('rw_RW', 1159), ('sa_IN', 1103),
    ('se_FI', 3131), ('se_NO', 1083), ('se_SE', 2107), ('si_LK', 1115), ('sma_NO', 6203),
    ('sma_SE', 7227), ('smj_NO', 4155), ('smj_SE', 5179), ('smn_FI', 9275), ('sms_FI', 8251),
    ('sv_FI', 2077), ('sw_KE', 1089), ('syr_SY', 1114), ('ta_IN', 1097), ('te_IN', 1098),
    ('tn_ZA', 1074), ('tt_RU', 1092), ('ur_IN', 2080), ('ur_PK', 1056), ('uz_Cyrl_UZ', 2115),
    ('uz_Latn_UZ', 1091), ('vi_VN', 1066), ('wo_SN', 1160), ('xh_ZA', 1076), ('yo_NG', 1130),
    ('zh_CN', 2052), ('zh_HK', 3076), ('zh_MO', 5124), ('zh_SG', 4100), ('zh_TW', 1028),
    ('zu_ZA', 1077), ('tg_Cyrl_TJ', 1064),
]

# Rows up to this one (1-based) name the region in their English name too.
LAST_ROW_WITH_ENGLISH_REGION = 59

# The language without date patterns, and so without month names.
NO_DATE_PATTERNS = {2080}

# Country column: the code's last part, except here.
COUNTRY_COLUMN = {'en_US': 'EN', 'en_029': 'CV', 'sr_Cyrl_SP': 'RS', 'sr_Latn_SP': 'RS'}

# Native and English names fixed by the program (trailing blanks included).
FIXED_NAMES = {
    1033: ('English', 'English'),
    1049: ('Русский', 'Russian'),
    1031: ('Deutsch', 'German'),
    1025: ('العربية', 'Arabic'),
    1059: ('Беларуская', 'Belarusian'),
    1065: ('زبان فارسی', 'Farsi'),
    1032: ('Ελληνικά ', 'Greek'),
    3098: ('Српски', 'Serbian (Cyrillic)'),
    1060: ('Slovinčina', 'Slovenian'),
    2055: ('Deutsch (Schweiz)', 'German(Switzerland)'),
    1047: ('Română (Elveţia)', 'Romanian (Switzerland)'),
    9225: ('English (Caribbean)', 'English'),
    1123: ('پښتو ', 'Pashto'),
    1046: ('Português (Brasil)', 'Portuguese'),
    1064: ('Тоҷикӣ', 'Tajik (Cyrillic)'),
}
# Display names mended on top of the fixed ones: 1047 is Romansh, not
# Romanian, and the native name of Slovenian was the Slovak word for it.
MENDED_NAMES = {
    1047: ('Rumantsch (Svizra)', 'Romansh (Switzerland)'),
    1060: ('Slovenščina', 'Slovenian'),
}

FIXED_MONTHS = {
    1033: ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
           'September', 'October', 'November', 'December'],
    1049: ['Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь', 'Июль', 'Август',
           'Сентябрь', 'Октябрь', 'Ноябрь', 'Декабрь'],
}

# Rows whose native name ends with a right-to-left mark.
RTL_MARK_CODES = {'he_IL', 'ur_IN', 'ur_PK'} | {c for c, _ in ROWS if c.startswith('ar_') and c != 'ar_SA'}

# ---------------------------------------------------------------------------
# Where each language's data comes from.

# The glibc locale of a language (by language, or by language and script).
LANGUAGE_SOURCE = {
    'en': 'en_US', 'ru': 'ru_RU', 'de': 'de_DE', 'pt': 'pt_PT', 'es': 'es_ES', 'ar': 'ar_SA',
    'be': 'be_BY', 'fr': 'fr_FR', 'nl': 'nl_NL', 'it': 'it_IT', 'sv': 'sv_SE', 'hr': 'hr_HR',
    'sr_Cyrl': 'sr_RS', 'sr_Latn': 'sr_RS@latin', 'bs_Latn': 'bs_BA', 'az_Latn': 'az_AZ',
    'uz_Cyrl': 'uz_UZ@cyrillic', 'uz_Latn': 'uz_UZ', 'ha_Latn': 'ha_NG', 'tg_Cyrl': 'tg_TJ',
    'div': 'dv_MV', 'syr': 'syr', 'quz': 'quz_PE', 'se': 'se_NO', 'ms': 'ms_MY', 'zh': 'zh_CN',
    'bn': 'bn_BD', 'ur': 'ur_PK',
}
# Rows without a glibc locale of their own that take another region's data.
CODE_SOURCE = {'zh_MO': 'zh_HK'}

# glibc's Tajik month names are Russian genitive forms ("Января"); these are
# the Tajik nominative ones.
MONTH_CORRECTIONS = {
    'tg_Cyrl': ['Январ', 'Феврал', 'Март', 'Апрел', 'Май', 'Июн', 'Июл', 'Август', 'Сентябр',
                'Октябр', 'Ноябр', 'Декабр'],
}

# Derived by transliteration: language -> (Latin source, transliterator).
TRANSLITERATED = {'bs_Cyrl': 'bs_Latn', 'az_Cyrl': 'az_Latn'}

# The region that goes without brackets, for languages with several regions.
HOME_REGION = {
    'en': 'US', 'de': 'DE', 'pt': 'PT', 'es': 'ES', 'ar': 'SA', 'nl': 'NL', 'fr': 'FR', 'it': 'IT',
    'sv': 'SE', 'hr': 'HR', 'sr': 'SP', 'bs': 'BA', 'bn': 'BD', 'ms': 'MY', 'quz': 'PE', 'se': 'NO',
    'sma': 'NO', 'smj': 'NO', 'zh': 'CN', 'ur': 'PK',
}
# The program's code SP stands for Serbia.
REGION_ALIAS = {'SP': 'RS'}

SCRIPT_NAMES = {'Latn': 'Latin', 'Cyrl': 'Cyrillic'}

# English language names where glibc names a variety ("American English") or
# the program uses a name of its own.
ENGLISH_LANGUAGE = {
    'en': 'English', 'pt': 'Portuguese', 'es': 'Spanish', 'az': 'Azeri', 'fa': 'Farsi',
    'quz': 'Quechua',
}
NATIVE_LANGUAGE = {'quz': 'Runasimi'}

# Languages glibc lacks: (native name, English name, months).
MISSING_LANGUAGES = {
    'rm': ('Rumantsch', 'Romansh',
           ['schaner', 'favrer', 'mars', 'avrigl', 'matg', 'zercladur', 'fanadur', 'avust',
            'settember', 'october', 'november', 'december']),
    'sma': ('Åarjelsaemien gïele', 'Southern Sami',
            ['tsïengele', 'goevte', 'njoktje', 'voerhtje', 'suehpede', 'ruffie', 'snjaltje',
             'mïetske', 'skïerede', 'golke', 'rahka', 'goeve']),
    'smj': ('Julevusámegiella', 'Lule Sami',
            ['ådåjakmánno', 'guovvamánno', 'sjnjuktjamánno', 'vuoratjismánno', 'moarmesmánno',
             'biehtsemánno', 'sjnjilltjamánno', 'bårggemánno', 'ragátmánno', 'gålgådismánno',
             'basádismánno', 'javllamánno']),
    'smn': ('Anarâškielâ', 'Inari Sami',
            ['uđđâivemáánu', 'kuovâmáánu', 'njuhčâmáánu', 'cuáŋuimáánu', 'vyesimáánu',
             'kesimáánu', 'syeinimáánu', 'porgemáánu', 'čohčâmáánu', 'roovvâdmáánu',
             'skammâmáánu', 'juovlâmáánu']),
    'sms': ('Sääʹmǩiõll', 'Skolt Sami',
            ['ođđeeʹjjmään', 'täʹlvvmään', 'pâʹzzlâšttammään', 'njuhččmään', 'vueʹssmään',
             'ǩieʹssmään', 'sueiʹnnmään', 'påʹrǧǧmään', 'čõhččmään', 'kålggmään', 'skammʹmään',
             'rosttovmään']),
    'iu_Latn': ('Inuktitut', 'Inuktitut',
                ['Jaannuari', 'Viivvuari', 'Maatsi', 'Iipuri', 'Mai', 'Juuni', 'Julai',
                 'Aaggiisi', 'Sitipiri', 'Utupiri', 'Nuvipiri', 'Tisipiri']),
}

# Region names in the row's language that no glibc locale gives.
NATIVE_REGION = {
    ('fr', 'MC'): 'Monaco', ('en', '029'): 'Caribbean', ('en', 'BZ'): 'Belize', ('en', 'JM'): 'Jamaica',
    ('en', 'TT'): 'Trinidad and Tobago', ('ms', 'BN'): 'Brunei',
    ('zh', 'HK'): '香港特別行政區', ('zh', 'MO'): '澳門特別行政區',
    ('hr', 'BA'): 'Bosna i Hercegovina', ('sr_Latn', 'BA'): 'Bosna i Hercegovina',
    ('sr_Cyrl', 'BA'): 'Босна и Херцеговина',
    ('se', 'FI'): 'Suopma', ('se', 'SE'): 'Ruoŧŧa', ('sma', 'SE'): 'Svöödje',
    ('smj', 'SE'): 'Svierik', ('quz', 'BO'): 'Bolivia', ('quz', 'EC'): 'Ecuador',
}
# English region names that no glibc locale gives.
ENGLISH_REGION = {
    '029': 'Caribbean', 'BZ': 'Belize', 'JM': 'Jamaica', 'TT': 'Trinidad and Tobago',
    'MC': 'Monaco', 'BN': 'Brunei', 'MO': 'Macao SAR China',
}

# Serbian-style Latin to Cyrillic (Bosnian), digraphs first.
LATIN_TO_CYRILLIC_BS = [
    ('lj', 'љ'), ('nj', 'њ'), ('dž', 'џ'), ('a', 'а'), ('b', 'б'), ('c', 'ц'), ('č', 'ч'),
    ('ć', 'ћ'), ('d', 'д'), ('đ', 'ђ'), ('e', 'е'), ('f', 'ф'), ('g', 'г'), ('h', 'х'), ('i', 'и'),
    ('j', 'ј'), ('k', 'к'), ('l', 'л'), ('m', 'м'), ('n', 'н'), ('o', 'о'), ('p', 'п'), ('r', 'р'),
    ('s', 'с'), ('š', 'ш'), ('t', 'т'), ('u', 'у'), ('v', 'в'), ('z', 'з'), ('ž', 'ж'),
]
LATIN_TO_CYRILLIC_AZ = [
    ('a', 'а'), ('b', 'б'), ('c', 'ҹ'), ('ç', 'ч'), ('d', 'д'), ('e', 'е'), ('ə', 'ә'), ('f', 'ф'),
    ('g', 'ҝ'), ('ğ', 'ғ'), ('h', 'һ'), ('x', 'х'), ('ı', 'ы'), ('i', 'и'), ('j', 'ж'), ('k', 'к'),
    ('q', 'г'), ('l', 'л'), ('m', 'м'), ('n', 'н'), ('o', 'о'), ('ö', 'ө'), ('p', 'п'), ('r', 'р'),
    ('s', 'с'), ('ş', 'ш'), ('t', 'т'), ('u', 'у'), ('ü', 'ү'), ('v', 'в'), ('y', 'ј'), ('z', 'з'),
]
TRANSLITERATION = {'bs_Cyrl': LATIN_TO_CYRILLIC_BS, 'az_Cyrl': LATIN_TO_CYRILLIC_AZ}


def transliterate(text, table):
    out = ''
    i = 0
    while i < len(text):
        for latin, cyrillic in table:
            piece = text[i:i + len(latin)]
            if piece.lower() == latin:
                out += cyrillic.upper() if piece[0].isupper() else cyrillic
                i += len(latin)
                break
        else:
            out += text[i]
            i += 1
    return out


# ---------------------------------------------------------------------------
# glibc locale source reader.

NEEDED_SECTIONS = ('LC_IDENTIFICATION', 'LC_ADDRESS', 'LC_TIME')


class LocaleSources:
    def __init__(self, directory):
        self.directory = directory
        self.cache = {}

    def exists(self, name):
        return os.path.isfile(os.path.join(self.directory, name))

    def load(self, name):
        if name in self.cache:
            return self.cache[name]
        with open(os.path.join(self.directory, name), encoding='utf-8') as f:
            raw = f.read().split('\n')
        comment, escape = '%', '\\'
        for line in raw:
            m = re.match(r'^comment_char\s+(\S)', line)
            if m:
                comment = m.group(1)
            m = re.match(r'^escape_char\s+(\S)', line)
            if m:
                escape = m.group(1)
        lines, pending = [], ''
        for line in raw:
            if line.lstrip().startswith(comment):
                continue
            continued = line.endswith(escape) and not line.endswith(escape * 2)
            if continued:
                line = line[:-1]
            # A comment may stand between a value and the continuation mark.
            line = self.without_comment(line, comment, escape)
            if continued:
                pending += line
                continue
            lines.append(pending + line)
            pending = ''
        sections, section = {}, None
        for line in lines:
            s = line.strip()
            if not s or s.startswith(comment):
                continue
            if section is None:
                if re.match(r'^LC_[A-Z]+$', s):
                    section = s
                    sections[section] = {}
                continue
            if s == 'END ' + section:
                section = None
                continue
            if section not in NEEDED_SECTIONS:
                continue
            m = re.match(r'^(\S+)\s*(.*)$', s)
            sections[section][m.group(1)] = self.values(m.group(2), comment, escape)
        self.cache[name] = sections
        return sections

    @staticmethod
    def without_comment(line, comment, escape):
        quoted, i = False, 0
        while i < len(line):
            c = line[i]
            if c == escape:
                i += 2
                continue
            if c == '"':
                quoted = not quoted
            elif c == comment and not quoted:
                return line[:i]
            i += 1
        return line

    @staticmethod
    def values(text, comment, escape):
        out, i, n = [], 0, len(text)
        while i < n:
            c = text[i]
            if c == comment:
                break
            if c == '"':
                i += 1
                s = ''
                while i < n and text[i] != '"':
                    if text[i] == '<':
                        j = text.index('>', i)
                        symbol = text[i + 1:j]
                        if re.match(r'^U[0-9A-Fa-f]{4,8}$', symbol):
                            s += chr(int(symbol[1:], 16))
                        else:
                            raise ValueError('symbol <%s> in %r' % (symbol, text))
                        i = j + 1
                    elif text[i] == escape and i + 1 < n:
                        s += text[i + 1]
                        i += 2
                    else:
                        s += text[i]
                        i += 1
                i += 1
                out.append(s)
            elif c in ' \t;':
                i += 1
            else:
                j = i
                while j < n and text[j] not in ';' + comment:
                    j += 1
                out.append(text[i:j].strip())
                i = j
        return out

    def field(self, name, section, key, depth=0):
        data = self.load(name).get(section, {})
        if key in data:
            return data[key]
        if 'copy' in data and depth < 10:
            return self.field(data['copy'][0], section, key, depth + 1)
        return None

    def text(self, name, section, key):
        v = self.field(name, section, key)
        return v[0] if v and v[0] else None

    def months(self, name):
        v = self.field(name, 'LC_TIME', 'alt_mon') or self.field(name, 'LC_TIME', 'mon')
        assert v and len(v) == 12, name
        return v

    def english_region(self, region):
        """The English name of a region, from any locale of that country."""
        if region in ENGLISH_REGION:
            return ENGLISH_REGION[region]
        for name in sorted(os.listdir(self.directory)):
            if '_' not in name or not self.exists(name):
                continue
            try:
                ab2 = self.text(name, 'LC_ADDRESS', 'country_ab2')
            except (ValueError, UnicodeDecodeError):
                continue
            if ab2 == region:
                t = self.text(name, 'LC_IDENTIFICATION', 'territory')
                if t:
                    return t[0].upper() + t[1:]
        raise KeyError('no English name for region ' + region)


# ---------------------------------------------------------------------------
# Building the rows.

def split_code(code):
    parts = code.split('_')
    language = parts[0]
    script = parts[1] if len(parts) == 3 else None
    return language, script, parts[-1]


def capitalised(name):
    # Only scripts that capitalise names; names written with inner capitals
    # ("isiXhosa") stay as they are.
    script = unicodedata.name(name[0]).split()[0]
    if script not in ('LATIN', 'CYRILLIC', 'GREEK', 'ARMENIAN') or any(ch.isupper() for ch in name):
        return name
    return name[0].upper() + name[1:]


def build(src):
    languages = {}
    for code, _ in ROWS:
        languages.setdefault(split_code(code)[0], set()).add(split_code(code)[2])

    rows, months, report = [], {}, []
    for index, (code, lang_id) in enumerate(ROWS, start=1):
        language, script, region = split_code(code)
        key = language + ('_' + script if script else '')
        real_region = REGION_ALIAS.get(region, region)
        own = code if src.exists(code) else (language + '_' + region if not script else None)
        if own and not src.exists(own):
            own = None
        own = own or CODE_SOURCE.get(code)

        # Language names and months.
        if key in MISSING_LANGUAGES or language in MISSING_LANGUAGES:
            native_lang, english_lang, month_names = MISSING_LANGUAGES.get(key) or MISSING_LANGUAGES[language]
        elif key in TRANSLITERATED:
            base = LANGUAGE_SOURCE[TRANSLITERATED[key]]
            table = TRANSLITERATION[key]
            native_lang = transliterate(src.text(base, 'LC_ADDRESS', 'lang_name'), table)
            english_lang = src.text(base, 'LC_IDENTIFICATION', 'language')
            month_names = [transliterate(m, table) for m in src.months(base)]
        else:
            base = LANGUAGE_SOURCE.get(key) or LANGUAGE_SOURCE.get(language) or own
            if base is None:
                raise KeyError('no locale source for ' + code)
            data = own if own and not script else base
            native_lang = src.text(data, 'LC_ADDRESS', 'lang_name')
            english_lang = src.text(base, 'LC_IDENTIFICATION', 'language')
            month_names = src.months(data)
        month_names = MONTH_CORRECTIONS.get(key, month_names)
        native_lang = NATIVE_LANGUAGE.get(language, native_lang)
        english_lang = ENGLISH_LANGUAGE.get(language, english_lang)
        native_lang = capitalised(native_lang)

        # Region names, for rows of a language spoken in several regions.
        regional = len(languages[language]) > 1 and region != HOME_REGION[language]
        native_name = native_lang
        if regional:
            native_region = NATIVE_REGION.get((key, region)) or NATIVE_REGION.get((language, region))
            if native_region is None and own:
                native_region = src.text(own, 'LC_ADDRESS', 'country_name')
            if native_region is None:
                raise KeyError('no native region name for ' + code)
            native_name += ' (%s)' % native_region
        if code in RTL_MARK_CODES:
            native_name += '\u200f'

        qualifiers = []
        if script:
            qualifiers.append(SCRIPT_NAMES[script])
        if regional and index <= LAST_ROW_WITH_ENGLISH_REGION:
            qualifiers.append(src.english_region(real_region))
        english_name = english_lang + (' (%s)' % ', '.join(qualifiers) if qualifiers else '')

        if lang_id in FIXED_NAMES:
            fixed = FIXED_NAMES[lang_id]
            for what, ours, theirs in (('native', fixed[0], native_name), ('English', fixed[1], english_name)):
                if ours != theirs:
                    report.append('%5d %-11s %-7s name: table %r, locale sources %r' % (lang_id, code, what, ours, theirs))
            native_name, english_name = MENDED_NAMES.get(lang_id, fixed)

        if lang_id not in NO_DATE_PATTERNS:
            if lang_id in FIXED_MONTHS:
                if FIXED_MONTHS[lang_id] != month_names:
                    report.append('%5d %-11s months: table %r, locale sources %r' % (lang_id, code, FIXED_MONTHS[lang_id], month_names))
                month_names = FIXED_MONTHS[lang_id]
            months[lang_id] = month_names

        rows.append((lang_id, code, language, COUNTRY_COLUMN.get(code, region), native_name, english_name))
    return rows, months, report


# ---------------------------------------------------------------------------
# Output.

def literal(text):
    out = 'u"'
    for ch in text:
        cat = unicodedata.category(ch)
        if ch in '"\\':
            out += '\\' + ch
        elif cat in ('Cc', 'Cf', 'Zl', 'Zp') or (cat == 'Zs' and ch != ' '):
            out += '\\u%04X' % ord(ch)
        else:
            out += ch
    return out + '"'


HEADER = '// Generated by tools/gen_locale_tables.py from glibc\'s locale sources.  Do not edit;\n// run the tool again.\n'


def write_locale_table(path, rows):
    out = [HEADER, '#include "base/text/LocaleTables.h"', '', 'namespace os::localedata {', '',
           'const LocaleRow localeRows[LocaleRowCount] = {',
           '    {0, u"", u"", u"", u"", u""},']
    for lang_id, code, language, country, native, english in rows:
        out.append('    {%d, %s, %s, %s, %s, %s},' % (lang_id, literal(code), literal(language), literal(country),
                                                    literal(native), literal(english)))
    out += ['};', '', '}  // namespace os::localedata']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')


def write_month_table(path, rows, months):
    out = [HEADER, '#include "base/datetime/MonthNameTables.h"', '', 'namespace os::datetimedata {', '',
           'const MonthNameRow monthNameRows[MonthNameRowCount] = {']
    for lang_id, code, *_ in rows:
        if lang_id not in months:
            continue
        names = ', '.join(literal(m) for m in months[lang_id])
        out.append('    {%d, {%s}},  // %s' % (lang_id, names, code))
    out += ['};', '', '}  // namespace os::datetimedata']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument('--locales', default='/usr/share/i18n/locales')
    ap.add_argument('--root', default=os.path.join(here, '..'))
    args = ap.parse_args()

    assert len(ROWS) == 181 and len({c for c, _ in ROWS}) == 181 and len({i for _, i in ROWS}) == 181
    assert [c for c, _ in ROWS[59:180]] == sorted(c for c, _ in ROWS[59:180])

    rows, months, report = build(LocaleSources(args.locales))
    assert len(months) == 180
    for lang_id, names in months.items():
        assert len(names) == 12 and all(names), lang_id

    write_locale_table(os.path.join(args.root, 'base', 'text', 'LocaleTables.cpp'), rows)
    write_month_table(os.path.join(args.root, 'base', 'datetime', 'MonthNameTables.cpp'), rows, months)
    if report:
        print('Fixed rows that differ from the locale sources (the table keeps its own):')
        for line in report:
            print('  ' + line)
    return 0


if __name__ == '__main__':
    sys.exit(main())
