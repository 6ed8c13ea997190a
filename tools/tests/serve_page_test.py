"""The page of `quorvane serve` in headless Chromium, checked against `quorvane group`:

    /usr/bin/python3 serve_page_test.py QUORVANE SAMPLE_DIR SCREENSHOT_DIR

Fills an APC spell of two episodes, a NAC attendance and a record with an invalid code through the
keyboard and the mouse, and saves a screenshot of each under SCREENSHOT_DIR.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

QUORVANE, SAMPLE, SCREENSHOTS = sys.argv[1:4]


def group(request_text, *command):
    done = subprocess.run([QUORVANE, *(command or ["group"]), "-q", "--data", SAMPLE],
                          input=request_text.encode() + b"\n", capture_output=True, check=True)
    return done.stdout.decode().rstrip("\n")


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([QUORVANE, "serve", "--port", "0", "--data", SAMPLE],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        cls.addClassCleanup(lambda: cls.server.poll() is None and cls.server.kill())
        line = cls.server.stdout.readline().decode()
        cls.url = re.fullmatch(r"listening on (http://127\.0\.0\.1:\d+/)\n", line).group(1)
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        cls.profile = tempfile.TemporaryDirectory()
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={cls.profile.name}"]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        os.makedirs(SCREENSHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.profile.cleanup()
        cls.server.terminate()
        cls.server.communicate(timeout=60)

    def setUp(self):
        self.view(1280, 800)
        self.browser.get(self.url)
        self.wait_for(lambda b: b.find_elements(By.CSS_SELECTOR, "#mode option"))

    def view(self, width, height):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def wait_for(self, condition):
        return WebDriverWait(self.browser, 30).until(condition)

    def find(self, css, scope=None):
        return (scope or self.browser).find_element(By.CSS_SELECTOR, css)

    def episode(self, number):
        return self.find(f"#episodes > fieldset:nth-of-type({number})")

    def field(self, scope, name):
        return self.find(f'.field[data-name="{name}"]', scope)

    def type_into(self, scope, name, text):
        box = self.find("input", self.field(scope, name))
        box.clear()
        box.send_keys(text)
        return box

    def list_entries(self, scope, name, codes):
        """Types the codes into a list field, adding an entry with its button where one is needed."""
        box = self.field(scope, name)
        for i, code in enumerate(codes):
            entries = box.find_elements(By.CSS_SELECTOR, "li input")
            if i >= len(entries):
                self.find(".add", box).click()
                entries = box.find_elements(By.CSS_SELECTOR, "li input")
            entries[i].clear()
            entries[i].send_keys(code)

    def submit_and_wait(self, press_enter_in=None, button="#submit"):
        before = self.find("#json-request").get_attribute("textContent")
        if press_enter_in is not None:
            press_enter_in.send_keys(Keys.ENTER)
        else:
            self.find(button).click()
        self.wait_for(lambda b: self.find("#json-request").get_attribute("textContent") != before)
        self.wait_for(lambda b: not re.match("Grouping|Explaining", self.find("#status").text))
        return self.find("#json-request").get_attribute("textContent"), self.find("#json-response").get_attribute("textContent")

    def screenshot(self, name):
        self.browser.save_screenshot(os.path.join(SCREENSHOTS, name))

    def test_1_apc_spell_of_two_episodes(self):
        Select(self.find("#mode")).select_by_value("APC")
        self.type_into(self.find("#spell"), "Id", "PAGE-APC")
        first = self.episode(1)
        self.type_into(first, "Age", "67")
        self.type_into(first, "ADMIMETH", "21")
        self.type_into(first, "EpiDur", "2")
        self.list_entries(first, "Diagnosis", ["i251", "I501", "J189"])  # typed in lower case, sent upper
        self.list_entries(first, "Procedure", ["K401"])
        self.find("#add-episode").click()
        second = self.episode(2)
        # The items marked persistOnCopy came along; of the diagnoses only the first, as its limit says.
        self.assertEqual(self.find('.field[data-name="Age"] input', second).get_attribute("value"), "67")
        self.assertEqual([e.get_attribute("value") for e in second.find_elements(
            By.CSS_SELECTOR, '.field[data-name="Diagnosis"] li input')], ["I251"])
        self.assertEqual(self.find('.field[data-name="Id"] input', second).get_attribute("value"), "2")
        self.assertEqual(second.find_elements(By.CSS_SELECTOR, '.field[data-name="Procedure"] li input'), [])
        duration = self.type_into(second, "EpiDur", "5")

        request, response = self.submit_and_wait(press_enter_in=duration)
        sent = json.loads(request)
        self.assertEqual(len(sent["Spell"]["Episodes"]), 2)
        self.assertEqual(sent["Spell"]["Episodes"][0]["Diagnosis"], ["I251", "I501", "J189"])
        self.assertEqual(sent["Spell"]["Episodes"][0]["Procedure"], ["K401"])
        expected = group(request)
        self.assertEqual(response, expected)
        hrg = json.loads(expected)["HRG"]
        self.assertEqual(self.find("#outcome").text, f"Grouped: HRG {hrg}")
        spell_rows = {row.find_element(By.CSS_SELECTOR, "th").text: row.find_element(By.CSS_SELECTOR, "td").text
                      for row in self.browser.find_elements(By.CSS_SELECTOR, "#tables table:first-of-type tbody tr")}
        self.assertEqual(spell_rows["HRG"], hrg)
        self.browser.execute_script("window.scrollTo(0, 0)")
        self.screenshot("apc.png")
        self.find("#json-toggle").click()
        self.screenshot("apc-json.png")

    def test_2_nac_attendance(self):
        Select(self.find("#mode")).select_by_value("NAC")
        self.assertTrue(self.find("#add-episode").get_attribute("hidden"))  # one attendance a record
        first = self.episode(1)
        self.type_into(first, "Age", "45")
        self.type_into(first, "SEX", "2")
        self.list_entries(first, "Procedure", ["S062", "U051"])
        request, response = self.submit_and_wait()
        expected = group(request)
        self.assertEqual(response, expected)
        hrg = json.loads(expected)["Episodes"][0]["HRG"]
        self.assertEqual(self.find("#outcome").text, f"Grouped: HRG {hrg}")
        cells = [c.text for c in self.browser.find_elements(By.CSS_SELECTOR, "#tables tbody tr td")]
        self.assertIn(hrg, cells)
        self.screenshot("nac.png")

    def test_3_invalid_code_shown_beside_its_field(self):
        Select(self.find("#mode")).select_by_value("APC")
        self.type_into(self.find("#spell"), "Id", "PAGE-INVALID")
        first = self.episode(1)
        self.list_entries(first, "Diagnosis", ["I251", "ZZZ9"])
        request, response = self.submit_and_wait()
        self.assertEqual(response, group(request))
        entry = first.find_elements(By.CSS_SELECTOR, '.field[data-name="Diagnosis"] li')[1]
        self.assertEqual(self.find("input", entry).get_attribute("aria-invalid"), "true")
        self.assertEqual(self.find(".msg", entry).text, "is invalid (ZZZ9)")
        self.assertIn("Not grouped", self.find("#outcome").text)
        self.screenshot("invalid.png")

    def test_4_wrong_formats_flagged_before_sending(self):
        Select(self.find("#mode")).select_by_value("NCC")
        first = self.episode(1)
        self.type_into(first, "CCDate", "20240231")
        self.type_into(first, "NCC_CCUF", "")
        self.find("#submit").click()
        self.assertEqual(self.find("#json-request").get_attribute("textContent"), "(nothing sent yet)")
        self.assertEqual(self.find(".msg", self.field(first, "CCDate")).text, "is not a date (YYYYMMDD)")
        self.assertEqual(self.find(".msg", self.field(first, "NCC_CCUF")).text, "is required")
        # The first field to fix has the focus.
        self.assertEqual(self.browser.switch_to.active_element, self.find("input", self.field(first, "CCDate")))
        # A copied episode goes a day on.
        self.type_into(first, "CCDate", "20240228")
        self.find("#add-episode").click()
        self.assertEqual(self.find("input", self.field(self.episode(2), "CCDate")).get_attribute("value"), "20240229")

    def test_5_pasted_request_fills_the_form(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "data", "sample", "requests.jsonl")) as f:
            pasted = next(line for line in f if '"Id":"APC-SPELL"' in line).strip()
        self.find("#json-toggle").click()
        paste = self.find("#json-paste")
        paste.send_keys(pasted)
        self.find("#json-fill").click()
        self.assertIn("ExtraSpellItems", self.find("#json-note").text)
        self.assertEqual(Select(self.find("#mode")).first_selected_option.get_attribute("value"), "APC")
        request, response = self.submit_and_wait()
        self.assertEqual(json.loads(request), json.loads(pasted))
        self.assertEqual(response, group(pasted))

    def test_7_explained_attendance_reads_as_explain_writes_it(self):
        Select(self.find("#mode")).select_by_value("NAC")
        first = self.episode(1)
        self.type_into(first, "Age", "45")
        self.type_into(first, "SEX", "2")
        self.list_entries(first, "Procedure", ["S062", "U051"])
        request, response = self.submit_and_wait(button="#explain")
        self.assertEqual(response, group(request, "explain", "--json"))
        hrg = json.loads(response)["Episodes"][0]["HRG"]
        self.assertEqual(self.find("#outcome").text, f"Grouped: HRG {hrg}")
        steps = [s.text for s in self.browser.find_elements(By.CSS_SELECTOR, "#explanation li")]
        # The account of `quorvane explain`: a heading, then each step indented.
        words = group(request, "explain").splitlines()
        self.assertEqual(steps, [line.strip() for line in words[1:] if line.startswith("  Episode")])
        self.assertIn(f"Episode 1: HRG set to {hrg} by Core1/OPCS value S062", "\n".join(steps))
        self.screenshot("nac-explained.png")
        # Grouping (another record) shows no explanation.
        self.type_into(first, "Age", "46")
        self.submit_and_wait()
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#explanation li"), [])

    def test_6_narrow_window(self):
        self.view(400, 900)
        self.browser.get(self.url)
        self.wait_for(lambda b: b.find_elements(By.CSS_SELECTOR, "#mode option"))
        width = self.browser.execute_script("return document.documentElement.scrollWidth")
        self.assertLessEqual(width, 400)
        self.screenshot("narrow.png")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
