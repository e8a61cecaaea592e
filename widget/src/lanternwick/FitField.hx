package lanternwick;

import flash.text.TextField;

// A text field that can be held to a width: a text too long for it is cut
// and ends in an ellipsis. The game's translator may replace a "$" key after
// it was assigned, so the text to fit is whatever the field shows unless the
// field still shows the cut this class made.
class FitField extends TextField {
	var full:String = null;
	var cut:String = null;

	public function new() {
		super();
	}

	// Answers whether the text had to be cut.
	public function fitTo(maxWidth:Float):Bool {
		var now = text;
		if (cut == null || now != cut)
			full = now;
		if (isKey(full))
			return false;
		if (width <= maxWidth && now == full) {
			cut = null;
			return false;
		}
		if (now != full)
			text = full;
		if (width <= maxWidth) {
			cut = null;
			return false;
		}
		// The longest prefix that fits with the ellipsis after it.
		var lo = 0, hi = full.length;
		while (lo < hi) {
			var mid = (lo + hi + 1) >> 1;
			text = prefix(full, mid) + Style.ELLIPSIS;
			if (width <= maxWidth)
				lo = mid;
			else
				hi = mid - 1;
		}
		cut = prefix(full, lo) + Style.ELLIPSIS;
		text = cut;
		return true;
	}

	// Cuts the field's wrapped text so that it takes at most `lines` lines.
	public function fitLines(lines:Int):Bool {
		var now = text;
		if (cut == null || now != cut)
			full = now;
		if (now != full)
			text = full;
		if (numLines <= lines) {
			cut = null;
			return false;
		}
		var lo = 0, hi = full.length;
		while (lo < hi) {
			var mid = (lo + hi + 1) >> 1;
			text = prefix(full, mid) + Style.ELLIPSIS;
			if (numLines <= lines)
				lo = mid;
			else
				hi = mid - 1;
		}
		cut = prefix(full, lo) + Style.ELLIPSIS;
		text = cut;
		return true;
	}

	// A translation key is the translator's to replace, whole; what it puts
	// in its place is held to the width on the next layout.
	static function isKey(s:String):Bool {
		if (s.length < 2 || s.length > 64 || s.charAt(0) != "$")
			return false;
		for (i in 0...s.length)
			if ((untyped s).charCodeAt(i) <= 32)
				return false;
		return true;
	}

	// Never splits a surrogate pair.
	static function prefix(s:String, n:Int):String {
		if (n > 0 && n < s.length) {
			// The player's own charCodeAt: Haxe's would add a helper to String.
			var c:Int = (untyped s).charCodeAt(n - 1);
			if (c >= 0xD800 && c <= 0xDBFF)
				n--;
		}
		return s.substr(0, n);
	}
}
