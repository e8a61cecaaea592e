#if macro
import haxe.macro.Context;
import haxe.macro.Expr;

// The game's HUD root carries CenterGroup_mc, F4SE's f4se object and the
// plugin's LanternwickLoader as members. Haxe's document (its boot class) is
// sealed, so the stand-in declares them on flash.Boot, renamed HUDMenu like
// the game's main class.
class HudFields {
	public static function build():Array<Field> {
		var fields = Context.getBuildFields();
		var cls = Context.getLocalClass().get();
		if (cls.name != "Boot")
			return fields;
		var pos = Context.currentPos();
		cls.meta.add(":native", [macro "HUDMenu"], pos);
		for (name in ["CenterGroup_mc", "f4se", "LanternwickLoader"])
			fields.push({name: name, access: [APublic], pos: pos, kind: FVar(macro:Dynamic)});
		return fields;
	}
}
#end
