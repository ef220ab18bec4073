#!/usr/bin/env python3
"""Writes resources/demo/initial.json: the initial synchronisation packet a fresh device starts from.

Run from anywhere: python3 tools/make_demo_packet.py
The output depends only on SEED: item names, prices and the salts of the password digests all come
from it, so a rerun gives the same file. Passwords and PINs are stored only as PBKDF2 digests.
"""

import hashlib
import json
import os
import random

SEED = "tameio-demo-1"
ITERATIONS = 20000
ACTIVE_FROM = "2020-01-01 00:00:00.000"
ACTIVE_TO = "2099-12-31 00:00:00.000"
STAMP = "2024-01-01 00:00:00.000"

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "demo", "initial.json")


def digest(secret, user, purpose):
    salt = hashlib.sha256(f"{SEED}:{user}:{purpose}".encode()).digest()[:16]
    key = hashlib.pbkdf2_hmac("sha256", secret.encode(), salt, ITERATIONS, 32)
    return f"pbkdf2-sha256${ITERATIONS}${salt.hex()}${key.hex()}"


def ean13(first12):
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(first12))
    return first12 + str((10 - total % 10) % 10)


def afm(first8):
    total = sum(int(d) * 2 ** (8 - i) for i, d in enumerate(first8))
    return first8 + str(total % 11 % 10)


# The demo company's VAT number (a valid check digit).
COMPANY_AFM = afm("09999991")

VAT = [(1, "ΦΠΑ 24%", 24.0), (2, "ΦΠΑ 13%", 13.0), (3, "ΦΠΑ 6%", 6.0), (4, "ΦΠΑ 17%", 17.0),
       (5, "ΦΠΑ 9%", 9.0), (6, "ΦΠΑ 4%", 4.0), (7, "ΦΠΑ 0%", 0.0), (8, "Χωρίς ΦΠΑ", 0.0)]

# (item type, VAT category, price range, base names); variants multiply them to about 200 items.
CATALOGUE = [
    ("01", 1, (4.0, 39.0), ["Κούπα κεραμική", "Ceramic Mug", "Πετσέτα θαλάσσης", "Beach Towel",
                            "Μπλουζάκι βαμβακερό", "Cotton T-Shirt", "Σακίδιο πλάτης", "Backpack"]),
    ("01", 1, (1.0, 12.0), ["Στυλό διαρκείας", "Ballpoint Pen", "Τετράδιο σπιράλ", "Spiral Notebook",
                            "Ζελέ μαλλιών", "Hair Gel", "Οδοντόβουρτσα", "Toothbrush"]),
    ("02", 2, (0.8, 14.0), ["Ελαιόλαδο παρθένο", "Extra Virgin Olive Oil", "Φέτα ΠΟΠ", "Feta Cheese",
                            "Μέλι θυμαρίσιο", "Thyme Honey", "Καφές φίλτρου", "Filter Coffee",
                            "Ελιές Καλαμών", "Kalamata Olives", "Παξιμάδια κριθαρένια", "Barley Rusks"]),
    ("03", 3, (6.0, 28.0), ["Βιβλίο μαγειρικής", "Cookbook", "Μυθιστόρημα", "Novel",
                            "Παιδικό βιβλίο", "Children's Book", "Οδηγός πόλης", "City Guide"]),
]
# Greek names take Greek variants, English-looking names English ones.
VARIANTS = {
    "01": (["Λευκό", "Μπλε", "Κόκκινο", "Μαύρο", "Πράσινο", "Γκρι"],
           ["White", "Blue", "Red", "Black", "Green", "Grey"]),
    "02": (["250g", "500g", "1kg", "Βιολογικό 500g", "Οικογενειακή συσκευασία", "Συσκευασία δώρου"],
           ["250g", "500g", "1kg", "Organic 500g", "Family pack", "Gift pack"]),
    "03": (["Τόμος Α", "Τόμος Β", "Τόμος Γ", "Τσέπης", "Εικονογραφημένο", "Δερματόδετο"],
           ["Vol. 1", "Vol. 2", "Vol. 3", "Pocket edition", "Illustrated", "Hardcover"]),
}


def is_greek(text):
    return any("\u0370" <= ch <= "\u03ff" for ch in text)


def build_items(rng):
    items = []
    number = 0
    for itemtype, vat, (low, high), names in CATALOGUE:
        for name in names:
            greek, english = VARIANTS[itemtype]
            for variant in (greek if is_greek(name) else english):
                number += 1
                code = f"1{number:05d}"
                items.append({
                    "code": code,
                    "descr": f"{name} - {variant}",
                    "barcode": ean13(f"520{1234:04d}{number:05d}"),
                    "itemtype": itemtype,
                    "vat_category": vat,
                    "measure": "TEM",
                    # Shelf prices end in .49 or .99, VAT included.
                    "price": round(max(1.0, round(rng.uniform(low, high) * 2) / 2) - 0.01, 2),
                    "item_mode": 0,
                    "active": 1,
                    "dbupddate": STAMP,
                })
    for name in ["Δείγμα αρώματος", "Perfume Sample"]:
        number += 1
        items.append({"code": f"1{number:05d}", "descr": name, "barcode": ean13(f"520{1234:04d}{number:05d}"),
                      "itemtype": "09", "vat_category": 1, "measure": "TEM", "price": 0.0, "item_mode": 0,
                      "active": 1, "dbupddate": STAMP})
    return items


def lang(code, el, en, extra_el=None, extra_en=None):
    return [dict(code=code, language="el", descr=el, dbupddate=STAMP, **(extra_el or {})),
            dict(code=code, language="en", descr=en, dbupddate=STAMP, **(extra_en or {}))]


def grant_document_sequence_right(users):
    """Only the manager may change the fiscal running numbers and the device's settings, printers and card terminals
    (the menu's access flags)."""
    for u in users:
        u["edit_document_sequence"] = 1 if u["code"] == "manager" else 0
        u["edit_device_setup"] = 1 if u["code"] == "manager" else 0


def add_print_setup(tables, store_codes, registers):
    """Print forms, how each document code prints at each register, tax-free bands, the stores' print server."""
    def form(code, descr, xib=None, datawindow=None, paper=None, width=None, header=None, footer=None):
        return {"code": code, "descr": descr, "xib_name": xib, "datawindow_name": datawindow, "header_code": header,
                "footer_code": footer, "type_of_paper": paper, "width_of_paper_roll": width, "print_sample": 0,
                "dbupddate": STAMP}
    tables["print_form"] = [
        form("RCP79", "Απόδειξη 79 mm", xib="PrintReceipt", paper=1, width=79, header="HDR", footer="FTR"),
        form("INVA4", "Τιμολόγιο A4", xib="PrintInvoice", paper=3),
        form("VCH", "Κουπόνι", xib="PrintVoucher", paper=1, width=79),
        form("CARD", "Κάρτα αλλαγής", xib="PrintChangeCard", paper=1, width=79),
        form("GIFT", "Δωροκάρτα", xib="PrintGiftCard", paper=1, width=79),
        form("SRV", "Απόδειξη διακομιστή", datawindow="d_receipt"),
    ]
    tables["print_form_setup"] = [{"code": "HDR", "descr": "Κεφαλίδα απόδειξης", "dbupddate": STAMP},
                                  {"code": "FTR", "descr": "Υποσέλιδο απόδειξης", "dbupddate": STAMP}]
    rows = []
    for r in registers:
        store, register = r["store"], r["cash_register"]
        def setup(doccode, print_form, way, card=None):
            return {"store": store, "cash_register": register, "doccode": doccode, "print_way": way,
                    "print_form": print_form, "num_of_copy": 1, "pdf_export": 0, "print_form_card": card,
                    "type_of_taxstring": 0, "symbol_for_taxstring": "", "allows_reprint": 1 if register == "CR2" else 0,
                    "mydata_service": "", "dbupddate": STAMP}
        server = store == "S02" and register == "CR2"
        rows += [setup("ALP", "SRV" if server else "RCP79", 2, "CARD"),
                 setup("TPY", "INVA4", 1),
                 setup("PEP", "RCP79", 2),
                 setup("GCI", "GIFT", 2)]
    tables["document_print_setup"] = rows
    # One set of bands per VAT rate: the VAT returned grows with the amount.
    bands = []
    for rate in sorted({p for _, _, p in VAT if p > 0}):
        for low, high, back in ((50, 99.99, 0.05), (100, 499.99, 0.07), (500, 99999.99, 0.09)):
            bands.append({"vat_pcnt": rate, "from_value": low, "to_value": high,
                          "return_vat_value": round(low * rate / 100 * back, 2),
                          "return_percent_value": back * 100, "dbupddate": STAMP})
    tables["tax_free_values"] = bands
    for store in tables["store"]:
        store["print_server_url"] = "http://127.0.0.1:18632/print"

def add_einvoicing(tables):
    """E-invoicing: the service "MD01" of the demo provider (port 18470), a company per store, the unit
    TEM, and MD01 in the print setups of the fiscal codes ALP, TPY and PEP."""
    tables["mydata_service"] = [{
        "code": "MD01", "descr": "Πάροχος ηλεκτρονικής τιμολόγησης (demo)",
        # A demo value the demo provider expects; it is sent in a header only, never shown or logged.
        "apikey": "demo-key",
        # The issuer is the company the stores print: one VAT number on paper and on the e-invoice.
        "vatnumber": COMPANY_AFM,
        "url_rest_api": "http://127.0.0.1:18470/invoices",
        "url_doc_identification": "http://127.0.0.1:18470/doc/",
        "debug_mode": 0, "dbupddate": STAMP,
    }]
    # One company runs both stores: one name and one VAT number on every page and e-invoice.
    for store in tables["store"]:
        store["company"] = "CO1"
    tables["company"] = [{"code": "CO1", "descr": "Tameio Demo", "mydata_official_descr": "ΤΑΜΕΙΟ ΕΠΙΔΕΙΞΗΣ Α.Ε.",
                          "country": "GR", "dbupddate": STAMP}]
    tables["measure"] = [{"code": "TEM", "descr": "Τεμάχια", "mydata_code": "1", "dbupddate": STAMP}]
    setups = tables.setdefault("document_print_setup", [])
    for register in tables["pos_per_store"]:
        for doccode in ("ALP", "TPY", "PEP"):
            row = next((r for r in setups if r["store"] == register["store"]
                        and r["cash_register"] == register["cash_register"] and r["doccode"] == doccode), None)
            if row is None:
                row = {"store": register["store"], "cash_register": register["cash_register"], "doccode": doccode,
                       "dbupddate": STAMP}
                setups.append(row)
            row["mydata_service"] = "MD01"

def add_fiscal_printing(tables):
    """Fiscal printing: the receipt header and footer templates, the tax codes of the fiscal documents,
    the tax line (layout 2, symbol "A") on the print-server register S02/CR2, what the companies print
    (address, VAT number, tax office), the tax offices, a voucher message and item brands."""
    def line(code, number, note):
        return {"print_form_setup": code, "line": number, "note": note, "dbupddate": STAMP}
    # An output name is also the HTML element the value stands in: names HTML keeps off the page ("title",
    # "head", "style", "script") would hide it, and its own elements style it ("address" in italics).
    tables["print_form_setup_detail"] = [
        line("HDR", 1, "<column table=store; name=store>store.descr</column>"),
        # A page's templates see the document, its customer and type and the store (not the company,
        # whose phone the header block prints itself); the print server's see the company as well.
        line("HDR", 2, "<column table=store; name=street>store.address</column>, "
                       "<column table=store; name=town>store.city</column>"),
        line("HDR", 3, "Αρ. <column name=number; format=number>dt.seq_nr</column>"),
        line("HDR", 4, "Πελάτης: <column table=customer; name=customer>customer.lname</column>"),
        # The heading names the document printed (a receipt, an invoice, a till expense ...), never one type.
        line("HDR", 5, "<b><column table=document; name=heading>document.descr</column></b>"),
        line("FTR", 1, "Ευχαριστούμε για την προτίμησή σας!"),
        line("FTR", 2, "<table><tr><td>Αρ.</td><td><column table=dt; name=footnr>seq_nr</column></td></tr></table>"),
    ]
    for document in tables["document"]:
        code = {"ALP": "173", "TPY": "171", "PEP": "174"}.get(document["code"])
        if code:
            document["tax_code"] = code
    for setup in tables["document_print_setup"]:
        if (setup["store"], setup["cash_register"], setup["doccode"]) == ("S02", "CR2", "ALP"):
            setup["type_of_taxstring"] = 2
            setup["symbol_for_taxstring"] = "A"
    tables["doy"] = [{"code": c, "descr": d, "dbupddate": STAMP} for c, d in
                     (("1104", "Δ.Ο.Υ. Α' Αθηνών"), ("1159", "Δ.Ο.Υ. Φ.Α.Ε. Αθηνών"), ("4211", "Δ.Ο.Υ. Α' Θεσσαλονίκης"),
                      ("4234", "Δ.Ο.Υ. Ιωνίας Θεσσαλονίκης"))]
    stores = {s["company"]: s for s in tables["store"] if s.get("company")}
    for number, company in enumerate(tables["company"], start=1):
        store = stores.get(company["code"], {})
        company.update({
            "fulldescr": company["mydata_official_descr"], "profession": "Λιανικό εμπόριο ειδών παντοπωλείου",
            "address": store.get("address") or "Ερμού 25", "zip": "10563" if number == 1 else "54624",
            "city": store.get("city") or "Αθήνα", "phone1": f"210{number}234567", "phone2": "",
            "afm": COMPANY_AFM, "doy": "1159" if number == 1 else "4234",
            "freetext1": "Ωράριο: Δευ-Σαβ 08:00-21:00", "freetext2": "", "freetext3": ""})
    tables["voucher_message"] = [{"code": "VM1", "descr": "<b>Ισχύει για αγορές άνω των 20 €</b>", "dbupddate": STAMP}]
    brands = ("Αγρόκτημα", "Ελαιώνας", "Φούρνος της Γειτονιάς")
    for index, item in enumerate(tables["item"]):
        if index % 3 == 0:
            item["brand"] = brands[(index // 3) % len(brands)]


def add_sale_screen_demo(tables):
    """The sale screen's demo: S02 takes its orders on a handwritten code with two series (XA warns about
    a number used twice, XB refuses it) and the header's second free list has three values."""
    tables["document"].append({"code": "PARX", "descr": "Χειρόγραφη παραγγελία", "type": 2, "exp_val": 0,
                               "imp_val": 0, "is_return": 0, "is_opposite": 0, "handwritten": 1,
                               "allows_opposite": 0, "is_reproduced": 0, "tax_sign": 1, "active": 1, "dbupddate": STAMP})
    tables["document_lang_descr"] += lang("PARX", "Χειρόγραφη παραγγελία", "Handwritten order")
    for setup in tables["document_setup"]:
        if setup["store"] == "S02":
            setup["doccode_order"] = "PARX"
    tables["document_handwritten_seq"] = [
        {"doccode": "PARX", "code": "XA", "descr": "Σειρά XA", "check_exists": 1},
        {"doccode": "PARX", "code": "XB", "descr": "Σειρά XB", "check_exists": 2},
    ]
    tables["dt_freelist_value"] = [
        {"list": 2, "code": "WEB", "descr": "Από το e-shop"},
        {"list": 2, "code": "PHONE", "descr": "Τηλεφωνική παραγγελία"},
        {"list": 2, "code": "STORE", "descr": "Στο κατάστημα"},
    ]


def add_sale_lines_demo(tables):
    """The sale lines' demo: ALP quantities up to 10 and no notes on returns (PEP); ALP prices and discounts
    unlock with 4321; offer prices on gift packs and no discount on books; three justifications; batches
    of honey, feta and coffee (one expired); T-shirts in colours and sizes; stock in both stores; and the
    rule PAR -> TPY of the store scenario DEMO that locks the quantities it carries (transfer_qty 2)."""
    scenario = tables.setdefault("tran_scenario_per_doc", [])
    scenario += [
        {"doccode": "ALP", "tbname": "pt", "column_name": "qty", "is_visible": 1, "min_value": 0,
         "max_value": 10, "dbupddate": STAMP},
        {"doccode": "PEP", "tbname": "pt", "column_name": "notes", "is_visible": 0, "dbupddate": STAMP},
    ]
    policies = tables.setdefault("document_view_policy", [])
    for column in ("price", "disc_perc"):
        policies.append({"doccode": "ALP", "column_name": column, "no_edit": 2,
                         "password": digest("4321", "ALP", column), "dbupddate": STAMP})
    tables["disc_policy"] = [
        {"code": "OFFER", "descr": "Τιμή προσφοράς", "price_type": 1, "no_disc": 0, "dbupddate": STAMP},
        {"code": "NODISC", "descr": "Χωρίς έκπτωση", "price_type": 0, "no_disc": 1, "dbupddate": STAMP},
    ]
    tables["justification"] = [
        {"code": "DMG", "descr": "Φθαρμένη συσκευασία", "dbupddate": STAMP},
        {"code": "PRC", "descr": "Αντιστοίχιση τιμής", "dbupddate": STAMP},
        {"code": "RET", "descr": "Επιστροφή από πελάτη", "dbupddate": STAMP},
    ]
    sizes = ["S", "M", "L", "XL"]
    batches = []
    stock = []
    shirts = 0
    for item in tables["item"]:
        name = item["descr"]
        if item["itemtype"] == "03":
            item["disc_policy"] = "NODISC"
        elif "Gift pack" in name or "Συσκευασία δώρου" in name:
            item["disc_policy"] = "OFFER"
        if "T-Shirt" in name or "Μπλουζάκι" in name:
            colour = name.split(" - ")[-1]
            item["item_mode"] = 1
            item["colorcode"] = colour[:3].upper()
            item["colordescr"] = colour
            item["sizecode"] = sizes[shirts % len(sizes)]
            item["sizedescr"] = item["sizecode"]
            shirts += 1
        batch_numbers = [""]
        if any(word in name for word in ("Honey", "Μέλι", "Feta", "Φέτα", "Coffee", "Καφές")):
            code = item["code"]
            expired = "Honey" in name or "Μέλι" in name
            batch_numbers = [f"{code}-A", f"{code}-B"]
            batches += [
                {"item": code, "batch_number": f"{code}-A",
                 "expired_date": "2025-06-30 00:00:00.000" if expired else "2027-03-31 00:00:00.000",
                 "dbupddate": STAMP},
                {"item": code, "batch_number": f"{code}-B", "expired_date": "2027-09-30 00:00:00.000",
                 "dbupddate": STAMP},
            ]
        for store, base in (("S01", 12), ("S02", 5)):
            for n, batch in enumerate(batch_numbers):
                stock.append({"store": store, "item": item["code"], "batch_number": batch,
                              "stock": float(base + (int(item["code"]) + n) % 9), "type": 1, "dbupddate": STAMP})
    tables["item_batch"] = batches
    tables["item_balance_inventory"] = stock
    for store in tables["store"]:
        if not store.get("document_relative_scenario"):
            store["document_relative_scenario"] = "DEMO"
    relatives = tables.setdefault("document_relative", [])
    if not any(r.get("document_relative_scenario") == "DEMO" and r.get("doccode_from") == "PAR"
               and r.get("doccode_to") == "TPY" for r in relatives):
        relatives.append({"document_relative_scenario": "DEMO", "type": 0, "doccode_from": "PAR",
                          "doccode_to": "TPY", "descr": "Τιμολόγηση παραγγελίας", "transfer_qty": 2,
                          "view_list_pos": 1, "dbupddate": STAMP})


def add_customer_demo(tables):
    """The customer bar's demo: two loyalty clubs (CL1 with a shortcut), discount limits of 10 % and 20 %
    over item types 01 and 02, loyalty on in S01 and a customer whose name has an apostrophe."""
    tables["club"] = [
        {"code": "CL1", "descr": "Club Gold", "shortcut": "GOLD", "dbupddate": STAMP},
        {"code": "CL2", "descr": "Club Silver", "shortcut": "", "dbupddate": STAMP},
    ]
    tables["disc_limit"] = [
        {"code": "DL10", "descr": "Έως 10%", "pcnt": 10, "dbupddate": STAMP},
        {"code": "DL20", "descr": "Έως 20%", "pcnt": 20, "dbupddate": STAMP},
    ]
    tables["disc_limit_policy_data"] = [
        {"id": 1, "disc_limit": "DL10", "itemtype": "01", "item": None, "dbupddate": STAMP},
        {"id": 2, "disc_limit": "DL10", "itemtype": "02", "item": None, "dbupddate": STAMP},
        {"id": 3, "disc_limit": "DL20", "itemtype": "01", "item": None, "dbupddate": STAMP},
        {"id": 4, "disc_limit": "DL20", "itemtype": "02", "item": None, "dbupddate": STAMP},
    ]
    for store in tables["store"]:
        store["loyalty_active"] = 1 if store["code"] == "S01" else 0
    tables["customer"].append({"code": "C0005", "fname": "Patrick", "lname": "O'Neil", "city": "Αθήνα",
                               "country": "GR", "mobile": "6955000005", "active": 1, "dbupddate": STAMP})


def add_history_demo(tables):
    """The history's demo: both stores use the document-relation scenario "DEMO". An order (PAR) becomes an
    invoice (TPY) keeping its quantities (transfer_qty 2); receipts, invoices and returns are cancelled by
    their own opposite codes (type 2), which have sequences and print setups with e-invoicing like the
    codes they cancel."""
    for store in tables["store"]:
        store["document_relative_scenario"] = "DEMO"
    rules = [{"document_relative_scenario": "DEMO", "type": 0, "doccode_from": "PAR", "doccode_to": "TPY",
              "descr": "Τιμολόγηση παραγγελίας", "transfer_qty": 2, "view_list_pos": 0, "dbupddate": STAMP}]
    opposites = {
        "ALP": ("AALP", "Ακυρωτικό απόδειξης λιανικής", "Retail receipt cancellation", "11.4"),
        "TPY": ("ATPY", "Ακυρωτικό τιμολογίου πώλησης", "Sales invoice cancellation", "5.1"),
        "PEP": ("APEP", "Ακυρωτικό πιστωτικού λιανικής", "Retail return cancellation", "11.1"),
    }
    by_code = {d["code"]: d for d in tables["document"]}
    for source, (code, el, en, mydata_code) in opposites.items():
        original = by_code[source]
        row = dict(original)
        row.update(code=code, descr=el, is_opposite=1, exp_val=original["imp_val"], imp_val=original["exp_val"],
                   is_return=1 - original["is_return"], tax_sign=-original["tax_sign"],
                   payway_doctype="RP" if original.get("payway_doctype") == "SC" else "SC",
                   mydata_code=mydata_code, mydata_descr=el, mydata_type_code=code, dbupddate=STAMP)
        tables["document"].append(row)
        # A finished document of the source's type is cancelled into its opposite, not deleted.
        original["allows_opposite"] = 1
        tables["document_lang_descr"] += lang(code, el, en)
        rules.append({"document_relative_scenario": "DEMO", "type": 2, "doccode_from": source, "doccode_to": code,
                      "descr": el, "transfer_qty": 0, "view_list_pos": 0, "dbupddate": STAMP})
        for register in tables["pos_per_store"]:
            tables["document_sequence"].append({"store": register["store"], "cash_register": register["cash_register"],
                                                "doccode": code, "seq_nr": 0, "dbupddate": STAMP})
            for setup in [r for r in tables["document_print_setup"] if r["store"] == register["store"]
                          and r["cash_register"] == register["cash_register"] and r["doccode"] == source]:
                copy = dict(setup)
                copy.update(doccode=code, mydata_service="MD01", dbupddate=STAMP)
                tables["document_print_setup"].append(copy)
    tables["document_relative"] = tables.get("document_relative", []) + rules


def add_sale_completion_demo(tables):
    """The completion screen's follow-up: after a receipt (ALP) or an invoice (TPY) of a named customer, Done
    offers an order (PAR) for the same customer (type-1 links of the store scenario "DEMO", on both stores)."""
    for store in tables["store"]:
        if not store.get("document_relative_scenario"):
            store["document_relative_scenario"] = "DEMO"
    relatives = tables.setdefault("document_relative", [])
    for source, el in (("ALP", "Παραγγελία μετά από απόδειξη"), ("TPY", "Παραγγελία μετά από τιμολόγιο")):
        if not any(r.get("document_relative_scenario") == "DEMO" and r.get("type") == 1
                   and r.get("doccode_from") == source and r.get("doccode_to") == "PAR" for r in relatives):
            relatives.append({"document_relative_scenario": "DEMO", "type": 1, "doccode_from": source,
                              "doccode_to": "PAR", "descr": el, "transfer_qty": 0, "view_list_pos": 0,
                              "dbupddate": STAMP})


def add_store_transactions_demo(tables):
    """Store transactions: delivery notes (DAP, no payment) are started from the store-transactions list and
    invoiced in a batch by the rule DAP -> TPY of the scenario "DEMO"; both registers of a store number them.
    Cash movements (CIN, COUT, TRF) are already allowed per store. The demo back office tells the registers'
    balances (resources/demo/backoffice.json: CR1 100.00 with 30.00 initial, CR2 20.00 with 30.00)."""
    for setup in tables["document_setup"]:
        codes = [c for c in setup.get("allowed_doccodes", "").split(",") if c]
        if "DAP" not in codes:
            codes.append("DAP")
        setup["allowed_doccodes"] = ",".join(codes)
    for register in tables["pos_per_store"]:
        if not any(q["store"] == register["store"] and q["cash_register"] == register["cash_register"]
                   and q["doccode"] == "DAP" for q in tables["document_sequence"]):
            tables["document_sequence"].append({"store": register["store"], "cash_register": register["cash_register"],
                                                "doccode": "DAP", "seq_nr": 0, "dbupddate": STAMP})
    rules = tables.setdefault("document_relative", [])
    if not any(r["doccode_from"] == "DAP" and r["doccode_to"] == "TPY" for r in rules):
        rules.append({"document_relative_scenario": "DEMO", "type": 0, "doccode_from": "DAP", "doccode_to": "TPY",
                      "descr": "Τιμολόγηση δελτίου αποστολής", "transfer_qty": 2, "view_list_pos": 0,
                      "dbupddate": STAMP})


def main():
    rng = random.Random(SEED)
    stores = [
        {"code": "S01", "descr": "Κατάστημα Αθήνας", "address": "Ερμού 25", "city": "Αθήνα",
         "district": "Σύνταγμα", "country": "GR", "phone": "2103231450", "latitude": "37.9757", "longitude": "23.7339",
         "mydata_code": "0", "def_customer": "00001", "req_pass_iuser": 1, "active": 1, "dbupddate": STAMP},
        {"code": "S02", "descr": "Κατάστημα Θεσσαλονίκης", "address": "Τσιμισκή 40", "city": "Θεσσαλονίκη",
         "district": "Κέντρο", "country": "GR", "phone": "2310241780", "latitude": "40.6322", "longitude": "22.9430",
         "mydata_code": "1", "def_customer": "00001", "req_pass_iuser": 1, "active": 1, "dbupddate": STAMP},
    ]
    store_codes = [s["code"] for s in stores]

    registers = []
    for store in store_codes:
        for reg, descr, seq, main_reg, other in (("CR1", "Ταμείο 1", "A", 1, "CR2"), ("CR2", "Ταμείο 2", "B", 0, "CR1")):
            registers.append({
                "store": store, "cash_register": reg, "descr": descr, "seq": seq,
                "fdateactive": ACTIVE_FROM, "tdateactive": ACTIVE_TO,
                "open_cr_payway_doctype": "OPEN", "open_cr_payway": "01",
                "close_cr_payway_doctype": "CLOSE", "close_cr_payway": "01", "close_cr_to_cash_register": other,
                "close_cr_req_sign": main_reg, "is_main": main_reg, "view_cash_screen": 1 if main_reg else 2,
                "initial_value": 100, "initial_value_logic": 1, "dbupddate": STAMP,
            })

    sale_codes = {
        "doccode_sales": ("ALP", "Απόδειξη λιανικής πώλησης", "Retail sales receipt"),
        "doccode_invoice": ("TPY", "Τιμολόγιο πώλησης", "Sales invoice"),
        "doccode_return": ("PEP", "Πιστωτικό στοιχείο λιανικής", "Retail return"),
        "doccode_order": ("PAR", "Παραγγελία πελάτη", "Customer order"),
        "doccode_issue_giftcard": ("GCI", "Έκδοση δωροκάρτας", "Gift card issue"),
        "doccode_return_giftcard": ("GCR", "Επιστροφή δωροκάρτας", "Gift card return"),
    }
    # The fiscal codes may be cancelled once the platform accepted them, as a real shop's are: the
    # cancellation is itself e-invoiced.
    doc_settings = {
        "ALP": dict(type=3, exp_val=1, imp_val=0, is_return=0, payway_doctype="SC", mydata_code="11.1",
                    mydata_descr="Απόδειξη Λιανικής Πώλησης", mydata_type_code="ALP", mydata_cust_info=0,
                    mydata_cancel_doc_success=1),
        "TPY": dict(type=3, exp_val=1, imp_val=0, is_return=0, payway_doctype="SC", mydata_code="1.1",
                    mydata_descr="Τιμολόγιο Πώλησης", mydata_type_code="TPY", mydata_cust_info=1,
                    mydata_cancel_doc_success=1),
        "PEP": dict(type=3, exp_val=0, imp_val=1, is_return=1, payway_doctype="RP", mydata_code="11.4",
                    mydata_descr="Πιστωτικό Στοιχείο Λιανικής", mydata_type_code="PEP", mydata_cust_info=0,
                    mydata_cancel_doc_success=1),
        "PAR": dict(type=2, exp_val=0, imp_val=0, is_return=0),
        "GCI": dict(type=5, exp_val=1, imp_val=0, is_return=0, payway_doctype="SC"),
        "GCR": dict(type=5, exp_val=0, imp_val=1, is_return=1, payway_doctype="RP"),
    }
    documents, document_lang = [], []
    for key, (code, el, en) in sale_codes.items():
        row = {"code": code, "descr": el, "is_opposite": 0, "handwritten": 0, "is_reproduced": 0, "active": 1,
               "dbupddate": STAMP}
        row.update(doc_settings[code])
        row["tax_sign"] = -1 if row["is_return"] else 1
        documents.append(row)
        document_lang += lang(code, el, en)

    setups = []
    for store in store_codes:
        row = {"store": store, "allowed_doccodes": "", "allowed_doccodes_variable": "",
               "allowed_doctypes_payment": "CIN,COUT,TRF", "dbupddate": STAMP}
        row.update({key: code for key, (code, _, _) in sale_codes.items()})
        setups.append(row)

    sequences = [{"store": r["store"], "cash_register": r["cash_register"], "doccode": code, "seq_nr": 0,
                  "dbupddate": STAMP}
                 for r in registers for (code, _, _) in sale_codes.values()]

    payways = [
        {"code": "01", "descr": "Μετρητά", "type": 1, "mydata_code": "3", "mydata_descr": "Μετρητά"},
        {"code": "10", "descr": "Κάρτα", "type": 2, "mydata_code": "7", "mydata_descr": "POS / e-POS"},
        {"code": "20", "descr": "Δωροκάρτα", "type": 3, "mydata_code": "5", "mydata_descr": "Επί Πιστώσει"},
    ]
    for p in payways:
        p.update(active=1, dbupddate=STAMP)

    doctypes = [
        ("SC", "Είσπραξη πώλησης", "Sales collection", 1, "01", "01,10,20", None, None),
        ("RP", "Επιστροφή χρημάτων", "Return payment", -1, "01", "01,10,20", None, None),
        ("OPEN", "Άνοιγμα ταμείου", "Register opening", 1, "01", "01", None, None),
        ("CLOSE", "Κλείσιμο ταμείου", "Register closing", -1, "01", "01", "TIN", None),
        ("TIN", "Μεταφορά από ταμείο", "Transfer in", 1, "01", "01", None, None),
        ("TRF", "Μεταφορά σε ταμείο", "Transfer to register", -1, "01", "01", "TIN", 0),
        ("CIN", "Κατάθεση στο ταμείο", "Cash in", 1, "01", "01", None, None),
        ("COUT", "Ανάληψη από το ταμείο", "Cash out", -1, "01", "01", None, None),
    ]
    payway_doctypes, payway_doctype_lang = [], []
    for code, el, en, sign, payway, allowed, to_code, view in doctypes:
        payway_doctypes.append({"code": code, "descr": el, "sign": sign, "payway": payway,
                                "payways_allowed": allowed, "to_code": to_code, "view_list_pos": view,
                                "active": 1, "dbupddate": STAMP})
        payway_doctype_lang += lang(code, el, en)

    users = [
        {"code": "cashier", "descr": "Ελένη Παππά", "type": 2, "cashier": 1, "salesman": 0,
         "password": digest("1234", "cashier", "password"), "pin": digest("1234", "cashier", "pin")},
        {"code": "salesman", "descr": "Nikos Georgiou", "type": 3, "cashier": 0, "salesman": 1,
         "password": digest("1234", "salesman", "password"), "pin": None},
        {"code": "manager", "descr": "Διευθυντής καταστήματος", "type": 2, "cashier": 1, "salesman": 1,
         "password": digest("admin", "manager", "password"), "pin": None},
    ]
    for u in users:
        u.update(active=1, dbupddate=STAMP)
    grant_document_sequence_right(users)
    userstores = [{"iuser": u["code"], "store": s, "dbupddate": STAMP} for u in users for s in store_codes]
    pin_policies = [{"store": s, "iuser": "cashier", "dbupddate": STAMP} for s in store_codes]

    countries = [("GR", "Ελλάδα", "Greece", "Ελληνική", "Greek"),
                 ("CY", "Κύπρος", "Cyprus", "Κυπριακή", "Cypriot"),
                 ("DE", "Γερμανία", "Germany", "Γερμανική", "German")]
    country_rows, country_lang = [], []
    for code, el, en, nat_el, nat_en in countries:
        country_rows.append({"code": code, "descr": el, "alpha2": code, "nationality": nat_el, "dbupddate": STAMP})
        country_lang += lang(code, el, en, {"nationality": nat_el}, {"nationality": nat_en})

    customers = [
        {"code": "00001", "fname": "", "lname": "Πελάτης λιανικής", "country": "GR"},
        {"code": "C0001", "fname": "", "lname": "Αφοί Παπαδόπουλοι Ο.Ε.", "address": "Πανεπιστημίου",
         "address_nr": "12", "city": "Αθήνα", "area": "Κέντρο", "zip": "10679", "country": "GR",
         "phone1": "2103600000", "email": "info@papadopouloi.example", "afm": afm("09412345"), "doy": "1104",
         "occupation": "Εμπόριο ειδών δώρων"},
        {"code": "C0002", "fname": "Maria", "lname": "Konstantinou", "address": "Egnatias", "address_nr": "88",
         "city": "Θεσσαλονίκη", "zip": "54623", "country": "GR", "mobile": "6944000001",
         "email": "maria.k@example.com", "afm": afm("12345678"), "doy": "4211"},
        {"code": "C0003", "fname": "Γιάννης", "lname": "Αλεξίου", "address": "Αγίου Νικολάου", "address_nr": "5",
         "city": "Πάτρα", "zip": "26221", "country": "GR", "mobile": "6977000002", "afm": afm("08765432"),
         "doy": "3321", "occupation": "Ιδιωτικός υπάλληλος"},
        {"code": "C0004", "fname": "Helena", "lname": "Dimitriou", "address": "Κολοκοτρώνη", "address_nr": "3",
         "city": "Ηράκλειο", "zip": "71202", "country": "GR", "email": "helena.d@example.com",
         "afm": afm("13579246"), "doy": "8110"},
    ]
    for c in customers:
        c.update(active=1, dbupddate=STAMP)

    itemtypes = [
        {"code": "01", "descr": "Εμπορεύματα", "rgb": "#4A90D9", "vsales": 1, "vsales2": 0, "vsales3": 0},
        {"code": "02", "descr": "Τρόφιμα", "rgb": "#7BB661", "vsales": 1, "vsales2": 0, "vsales3": 0},
        {"code": "03", "descr": "Βιβλία", "rgb": "#C58B4B", "vsales": 1, "vsales2": 0, "vsales3": 0},
        {"code": "09", "descr": "Δείγματα", "rgb": "#9E9E9E", "vsales": 0, "vsales2": 1, "vsales3": 0},
    ]
    for t in itemtypes:
        t["dbupddate"] = STAMP

    packet = {
        "packet": "initial",
        "device": {"pda": "", "store": ""},
        "tables": {
            "store": stores,
            "userstore": userstores,
            "iuser": users,
            "iuser_pin_policy": pin_policies,
            "pos_per_store": registers,
            "document": documents,
            "document_lang_descr": document_lang,
            "document_setup": setups,
            "document_sequence": sequences,
            "payway": payways,
            "payway_doctype": payway_doctypes,
            "payway_doctype_lang_descr": payway_doctype_lang,
            "vat_category": [{"code": c, "descr": d, "vat_perc": p, "mydata_descr": d, "dbupddate": STAMP}
                             for c, d, p in VAT],
            "itemtype": itemtypes,
            "item": build_items(rng),
            "customer": customers,
            "country": country_rows,
            "country_lang_descr": country_lang,
        },
    }
    add_goods_receipt(packet["tables"], stores, registers)
    add_goods_receipt_documents(packet["tables"], stores, registers)


    add_print_setup(packet["tables"], store_codes, registers)

    add_einvoicing(packet["tables"])

    add_checkout_payways(packet["tables"])

    add_sale_screen_demo(packet["tables"])

    add_fiscal_printing(packet["tables"])
    add_history_demo(packet["tables"])
    add_sale_lines_demo(packet["tables"])
    add_giftcards_demo(packet["tables"])
    add_print_jobs_demo(packet["tables"])
    add_customer_demo(packet["tables"])
    add_sale_completion_demo(packet["tables"])
    add_store_transactions_demo(packet["tables"])
    add_variables_demo(packet["tables"])
    add_print_forms_demo(packet["tables"])
    add_print_walk_demo(packet)
    add_payway_texts(packet["tables"])
    add_campaigns_demo(packet["tables"])
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump(packet, f, ensure_ascii=False, indent=1)
        f.write("\n")


def add_campaigns_demo(tables):
    """Campaigns a document's header may name: two in every store, one in S01 only, and one that has
    ended (never offered)."""
    def campaign(code, descr, store=None, fdate=ACTIVE_FROM, tdate=ACTIVE_TO):
        return {"code": code, "descr": descr, "store": store, "fdate": fdate, "tdate": tdate, "active": 1,
                "dbupddate": STAMP}
    tables["campaign"] = [
        campaign("LOYAL", "Πελάτες κάρτας μέλους"),
        campaign("SPRING", "Ανοιξιάτικες προσφορές"),
        campaign("ATH-OPEN", "Εγκαίνια Αθήνας", store="S01"),
        campaign("SUMMER24", "Καλοκαίρι 2024", fdate="2024-06-01 00:00:00.000", tdate="2024-08-31 00:00:00.000"),
    ]


def add_print_forms_demo(tables):
    """The printed pages: the store logo heads the receipt and the invoice, the card forms name their layouts
    (PrintReturnCard, PrintGiftcard) and both stores' vouchers carry the HTML voucher message."""
    layouts = {"CARD": "PrintReturnCard", "GIFT": "PrintGiftcard"}
    for form in tables["print_form"]:
        if form["code"] in ("RCP79", "INVA4"):
            form["header_logo"] = "storeLogo"
        if form["code"] == "INVA4":
            form["header_code"], form["footer_code"] = "HDR", "FTR"
        if form["code"] in ("VCH", "CARD"):
            form["header_code"], form["footer_code"] = "HDR", "FTR"
        form["xib_name"] = layouts.get(form["code"], form["xib_name"])
    for scenario in tables["voucher_scenario"]:
        scenario["voucher_message"] = "VM1"


def add_goods_receipt(tables, stores, registers):
    """Goods-receipt policies of both stores: against supplier deliveries, free, and free with merged scans."""
    codes = (("GRN", "Παραλαβή εμπορευμάτων", "Goods receipt"),
             ("GDF", "Διαφορές παραλαβής", "Receipt differences"),
             ("PRD", "Δελτίο αποστολής προμηθευτή", "Supplier delivery note"))
    for code, el, en in codes:
        tables["document"].append({"code": code, "descr": el, "type": 1, "exp_val": 0, "imp_val": 1, "is_return": 0,
                                   "is_opposite": 0, "handwritten": 0, "is_reproduced": 0, "active": 1,
                                   "tax_sign": 1, "dbupddate": STAMP})
        tables["document_lang_descr"] += lang(code, el, en)
        if code != "PRD":
            tables["document_sequence"] += [{"store": r["store"], "cash_register": r["cash_register"], "doccode": code,
                                             "seq_nr": 0, "dbupddate": STAMP} for r in registers]
    policies = (("RP1", "Παραλαβή με παραστατικά", "Receipt against documents", 1, "PRD", 0),
                ("RP2", "Ελεύθερη παραλαβή", "Free receipt", 2, None, 0),
                ("RP3", "Ελεύθερη παραλαβή με ποσότητα", "Free receipt, quantity typed", 2, None, 2))
    tables["receipt_policy"] = [{"code": code, "descr": el, "type": kind, "documents": documents,
                                 "def_documents_period": 7, "doc_receipt": "GRN", "doc_difference": "GDF",
                                 "allows_email": 1, "merge_qty": merge, "dbupddate": STAMP}
                                for code, el, _, kind, documents, merge in policies]
    tables["receipt_policy_lang_descr"] = [row for code, el, en, *_ in policies for row in lang(code, el, en)]
    tables["receipt_policy_scenario"] = [{"code": "RS1", "descr": "Παραλαβές καταστήματος", "policies": "RP1,RP2,RP3",
                                          "dbupddate": STAMP}]
    for store in stores:
        store["receipt_policy_scenario"] = "RS1"

def add_variables_demo(tables):
    """A register document for expenses paid from the till (EXO): its lines are booked against three
    variables of type "EXP" (cleaning and postage with VAT, a courier tip without), numbered per register
    and printed like a receipt. It is paid out of the till in cash under its own payment document type
    (TEX, sign -1), so the money leaves the register's cash as a return's refund does."""
    tables["payway_doctype"].append({"code": "TEX", "descr": "Πληρωμή εξόδων ταμείου", "sign": -1, "payway": "01",
                                     "payways_allowed": "01", "to_code": None, "view_list_pos": None,
                                     "active": 1, "dbupddate": STAMP})
    tables["payway_doctype_lang_descr"] += lang("TEX", "Πληρωμή εξόδων ταμείου", "Till expense payment")
    tables["document"].append({"code": "EXO", "descr": "Έξοδα ταμείου", "type": 4, "exp_val": 1, "imp_val": 0,
                               "is_return": 0, "is_opposite": 0, "handwritten": 0, "is_reproduced": 0, "active": 1,
                               "tax_sign": 1, "allows_variable_type": "EXP", "payway_doctype": "TEX",
                               "dbupddate": STAMP})
    tables["document_lang_descr"] += lang("EXO", "Έξοδα ταμείου", "Till expenses")
    for setup in tables["document_setup"]:
        codes = [c for c in (setup.get("allowed_doccodes_variable") or "").split(",") if c]
        if "EXO" not in codes:
            codes.append("EXO")
        setup["allowed_doccodes_variable"] = ",".join(codes)
    tables["variable"] = [
        {"code": "EXP01", "descr": "Καθαριότητα", "variable_type": "EXP", "vat_category": 1, "active": 1,
         "dbupddate": STAMP},
        {"code": "EXP02", "descr": "Ταχυδρομικά", "variable_type": "EXP", "vat_category": 1, "active": 1,
         "dbupddate": STAMP},
        {"code": "EXP03", "descr": "Φιλοδώρημα courier", "variable_type": "EXP", "vat_category": None, "active": 1,
         "dbupddate": STAMP},
    ]
    for register in tables["pos_per_store"]:
        tables["document_sequence"].append({"store": register["store"], "cash_register": register["cash_register"],
                                            "doccode": "EXO", "seq_nr": 0, "dbupddate": STAMP})
        tables["document_print_setup"].append({"store": register["store"], "cash_register": register["cash_register"],
                                               "doccode": "EXO", "print_way": 2, "print_form": "RCP79",
                                               "num_of_copy": 1, "pdf_export": 0, "print_form_card": None,
                                               "type_of_taxstring": 0, "symbol_for_taxstring": "",
                                               "allows_reprint": 1, "mydata_service": "", "dbupddate": STAMP})


def add_goods_receipt_documents(tables, stores, registers):
    """Receipts from the back office's delivery notes (DAP) into goods receipt notes (DPA) and difference
    notes (DDP): two suppliers, policy GR1 (against delivery notes of the last week, reopened with 4321) and
    FREE (quantities typed), offered on S01 only. The demo back office lists the delivery notes
    (resources/demo/backoffice.json)."""
    codes = (("DAP", "Δελτίο αποστολής", "Delivery note"),
             ("DPA", "Δελτίο παραλαβής", "Goods receipt note"),
             ("DDP", "Δελτίο διαφορών παραλαβής", "Difference note"))
    for code, el, en in codes:
        if any(d["code"] == code for d in tables["document"]):
            continue
        tables["document"].append({"code": code, "descr": el, "type": 1, "exp_val": 0, "imp_val": 1, "is_return": 0,
                                   "is_opposite": 0, "handwritten": 0, "is_reproduced": 0, "active": 1,
                                   "tax_sign": 1, "dbupddate": STAMP})
        tables["document_lang_descr"] += lang(code, el, en)
        if code != "DAP":
            tables["document_sequence"] += [{"store": r["store"], "cash_register": r["cash_register"], "doccode": code,
                                             "seq_nr": 0, "dbupddate": STAMP} for r in registers]
    tables["customer"] += [
        {"code": "SUP01", "fname": "", "lname": "Ελαιουργεία Κρήτης Α.Ε.", "address": "Λεωφ. Κνωσού",
         "address_nr": "110", "city": "Ηράκλειο", "zip": "71409", "country": "GR", "afm": afm("09876543"),
         "doy": "8110", "occupation": "Παραγωγή ελαιολάδου", "active": 1, "dbupddate": STAMP},
        {"code": "SUP02", "fname": "", "lname": "Βόρειος Διανομή Ο.Ε.", "address": "Μοναστηρίου",
         "address_nr": "250", "city": "Θεσσαλονίκη", "zip": "54628", "country": "GR", "afm": afm("08765432"),
         "doy": "4232", "occupation": "Χονδρικό εμπόριο τροφίμων", "active": 1, "dbupddate": STAMP},
    ]
    policies = (("GR1", "Παραλαβή με δελτία αποστολής", "Receipt against delivery notes", 1, "DAP", 7, "4321", 0),
                ("FREE", "Ελεύθερη παραλαβή ποσοτήτων", "Free receipt, quantities typed", 2, None, None, None, 2))
    tables["receipt_policy"] += [{"code": code, "descr": el, "type": kind, "documents": documents,
                                  "def_documents_period": period, "doc_receipt": "DPA", "doc_difference": "DDP",
                                  "reopen_passkey": digest(passkey, code, "reopen") if passkey else None,
                                  "allows_email": 1, "merge_qty": merge,
                                  "dbupddate": STAMP}
                                 for code, el, _, kind, documents, period, passkey, merge in policies]
    tables["receipt_policy_lang_descr"] += [row for code, el, en, *_ in policies for row in lang(code, el, en)]
    tables["receipt_policy_scenario"].append({"code": "GRS", "descr": "Παραλαβές από δελτία", "policies": "GR1,FREE",
                                              "dbupddate": STAMP})
    for store in stores:
        if store["code"] == "S01":
            store["receipt_policy_scenario"] = "GRS"


def add_checkout_payways(tables):
    """Card ways of four acquirers and an other way for the payment screen; one register (S02/CR2) whose
    cash tile pays at once, so the counter, the pad and the direct cash road can all be tried."""
    for code, descr, kind, mydata, mydata_descr in (
            ("02", "Κάρτα τράπεζας Α", 2, "7", "POS / e-POS"),
            ("03", "Κάρτα τράπεζας Β", 2, "7", "POS / e-POS"),
            ("04", "Κάρτα τράπεζας Γ", 2, "7", "POS / e-POS"),
            ("05", "Κάρτα τράπεζας Δ", 2, "7", "POS / e-POS"),
            ("30", "Τραπεζική μεταφορά", 4, "6", "Web Banking")):
        tables["payway"].append({"code": code, "descr": descr, "type": kind, "mydata_code": mydata,
                                 "mydata_descr": mydata_descr, "active": 1, "dbupddate": STAMP})
    for doctype in tables["payway_doctype"]:
        if doctype["code"] == "SC":
            doctype["payways_allowed"] = "01,02,03,04,05,10,20,30"
    for register in tables["pos_per_store"]:
        if register["store"] == "S02" and register["cash_register"] == "CR2":
            register["view_cash_screen"] = 0


PAYWAY_ENGLISH = {"01": "Cash", "10": "Card", "20": "Gift card", "02": "Bank A card", "03": "Bank B card",
                  "04": "Bank C card", "05": "Bank D card", "30": "Bank transfer"}


def add_payway_texts(tables):
    """Every payment way in both languages, so that a screen in English never shows them in Greek."""
    tables["payway_lang_descr"] = [row for p in tables["payway"]
                                   for row in lang(p["code"], p["descr"], PAYWAY_ENGLISH[p["code"]])]


def add_giftcards_demo(tables):
    """Gift cards and vouchers. S01 sells gift cards (GCI, GCR) and takes them as payment through way 20;
    its voucher scenario issues one 5.00 voucher on a sale of 50.00 or more (valid 90 days, coded at once).
    S02 redeems vouchers but issues none. The back office issued V-1001 (10.00, valid), V-1002 (5.00,
    expired) and V-1003 (20.00, already redeemed)."""
    tables["giftcard_scenario"] = [{"code": "GC1", "descr": "Δωροκάρτες καταστήματος", "allows_redeem": 1,
                                    "payway_redeem": "20", "dbupddate": STAMP}]
    tables["voucher_scenario"] = [
        {"code": "VS1", "descr": "Κουπόνια Αθήνας", "voucher_message": "", "print_form_voucher": "VCH",
         "auto_create_code": 1, "auto_print": 1, "check_value_in_issue": 0, "issue_min_value": 50.00,
         "type_of_calc": 1, "issue_value": 5.00, "issue_pcnt_value": None, "valid_days": 90, "dbupddate": STAMP},
        {"code": "VS2", "descr": "Κουπόνια Θεσσαλονίκης", "voucher_message": "", "print_form_voucher": "VCH",
         "auto_create_code": 0, "auto_print": 0, "check_value_in_issue": 0, "issue_min_value": None,
         "type_of_calc": 1, "issue_value": None, "issue_pcnt_value": None, "valid_days": None, "dbupddate": STAMP},
    ]
    for store in tables["store"]:
        store["voucher_scenario"] = "VS1" if store["code"] == "S01" else "VS2"
        if store["code"] == "S01":
            store["giftcard_scenario"] = "GC1"

    def voucher(map_, line, code, value, fdate, tdate, sign):
        return {"map": map_, "pda": "BO", "line": line, "store": "S01", "iuser": None, "curdate": fdate,
                "code2": code, "type_of_calc": 1, "value": value, "pcnt_value": None, "fdate_redeem": fdate,
                "tdate_redeem": tdate, "sign": sign, "printed": 1, "canceled": 0, "dbupddate": STAMP}
    tables["voucher_tran"] = [
        voucher(1, 1, "V-1001", 10.00, "2024-01-01", "2099-12-31", 1),
        voucher(1, 2, "V-1002", 5.00, "2024-01-01", "2024-12-31", 1),
        voucher(1, 3, "V-1003", 20.00, "2024-01-01", "2099-12-31", 1),
        voucher(2, 1, "V-1003", 20.00, "2024-02-01", "2099-12-31", -1),
    ]


def add_print_jobs_demo(tables):
    """Change cards and voucher printing. Receipts (ALP) give a change card per unit of the general goods (item type
    01): S01 prints them with a QR code, S02 with the barcode. S01's vouchers print at once and may print
    again; S02's codes are typed by the cashier and must hold "V-"."""
    tables["change_card_scenario"] = [
        {"code": "CC1", "descr": "Κάρτα αλλαγής QR", "type_of_check": None, "type_of_barcode": 2, "dbupddate": STAMP},
        {"code": "CC2", "descr": "Κάρτα αλλαγής barcode", "type_of_check": None, "type_of_barcode": 1,
         "dbupddate": STAMP},
    ]
    tables["change_card_scenario_per_doc"] = [
        {"doccode": "ALP", "changecard_scenario": "CC1", "allows_return": 0, "allows_issue": 1, "dbupddate": STAMP},
    ]
    tables["change_card_scenario_per_categ"] = [
        {"changecard_categ": "EXCH", "changecard_scenario": "CC1", "dbupddate": STAMP},
    ]
    for store in tables["store"]:
        store["changecard_scenario"] = "CC1" if store["code"] == "S01" else "CC2"
    for item in tables["item"]:
        if item["itemtype"] == "01":
            item["changecard_categ"] = "EXCH"
    for scenario in tables["voucher_scenario"]:
        scenario["allows_reprint"] = 1 if scenario["code"] == "VS1" else 0
        scenario["found_value_in_code"] = None if scenario["code"] == "VS1" else "V-"


def add_print_walk_demo(packet):
    """The developer print walk's sale (tools/print_walk), kept beside the tables and read by the walk only:
    two units of a change-card item at 24 % whose line carries a QR text (so that the QR change card prints),
    one item at 13 %, one at 6 %, and the two vouchers the sale hands out (20.00 and 15 %). The lines stay
    below the stores' voucher minimum, so the vouchers are exactly these two."""
    tables = packet["tables"]
    categories = {c["changecard_categ"] for c in tables.get("change_card_scenario_per_categ", [])}

    def cheapest(vat, change_card):
        candidates = [i for i in tables["item"] if i["vat_category"] == vat and i.get("active", 1) == 1
                      and i.get("price") and (i.get("changecard_categ") in categories) == change_card
                      and i.get("barcode")]
        return min(candidates, key=lambda i: (i["price"], i["code"]))

    card = cheapest(1, True)
    lines = [{"item": card["code"], "qty": 2,
              "qrcode": f"CHANGE_CARD|item:{card['code']}|barcode:{card['barcode']}"},
             {"item": cheapest(2, False)["code"], "qty": 1},
             {"item": cheapest(3, False)["code"], "qty": 1}]
    prices = {i["code"]: i["price"] for i in tables["item"]}
    total = sum(prices[line["item"]] * line["qty"] for line in lines)
    minimum = min((s["issue_min_value"] for s in tables.get("voucher_scenario", []) if s.get("issue_min_value")),
                  default=None)
    assert minimum is None or total < minimum, "the walk's sale would issue a voucher of its own"
    packet["print_walk"] = {
        "lines": lines,
        "vouchers": [{"type_of_calc": 1, "value": 20.00}, {"type_of_calc": 2, "pcnt_value": 15.0}],
    }


if __name__ == "__main__":
    main()
